// gazet-lookup's output: one line per answer, tab-separated or JSON,
// buffered and written in large pieces. Texts are the library's GBK bytes,
// converted to UTF-8 once per distinct text when the output is UTF-8; their
// control bytes are escaped (JSON's way in JSON, appendControlsEscaped's in
// the tab form), so that a row never splits. Every write is checked: after
// a failure the writer writes nothing more.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/address6.h"
#include "library/include/rarudideza.h"

namespace gazet {

enum class OutputFormat { kTsv, kJson };

struct OutputSettings {
  OutputFormat format = OutputFormat::kTsv;
  bool utf8 = false;   // texts in UTF-8 (always for JSON; otherwise the console's charset)
  bool range = false;  // the tab form also gives the range's first and last address
};

class AnswerWriter {
 public:
  AnswerWriter(std::FILE* out, const OutputSettings& settings);

  // The answer for `address`, read from `input` (the input as given,
  // without the blanks around it): the tab form starts with `input`, JSON's
  // "address" is the dotted form (write6: the form of RFC 5952), as are
  // the range's first and last address.
  void write(std::string_view input, uint32_t address, const gazet_answer& answer);
  void write6(std::string_view input, const Address6& address, const gazet_answer6& answer);
  // What the IPv4 file holds and, when `info6` is not null, the IPv6 file:
  // the tab form's lines of the IPv6 file end their names in "6", JSON
  // gives them as the member "ipv6".
  void writeInfo(const gazet_info& info, const gazet_info* info6);

  // Drops the texts converted so far, which are kept by where they lie in
  // the handle: for a new handle.
  void forgetTexts() { converted_.clear(); }

  // Writes out what is buffered; false once any write has failed (errno
  // tells why).
  bool flush();
  bool failed() const { return failed_; }

 private:
  void appendText(const char* gbk, size_t length);
  void appendJsonString(std::string_view utf8);
  void appendJsonText(const char* gbk, size_t length);
  const std::string& utf8Of(const char* gbk, size_t length);
  void endLine();
  template <typename Address, typename Answer>
  void writeAnswer(std::string_view input, const Address& address, const Answer& answer);
  void appendInfoJson(const gazet_info& info);
  void appendInfoLines(const gazet_info& info, const char* suffix);

  std::FILE* out_;
  OutputSettings settings_;
  bool convert_;
  bool failed_ = false;
  std::string buffer_;
  // Keyed by where the text lies: answers of one handle point at one copy
  // of each distinct text.
  std::unordered_map<const char*, std::string> converted_;
};

}  // namespace gazet
