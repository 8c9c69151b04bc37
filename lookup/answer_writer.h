// Writes answers as "IP<TAB>country<TAB>area" lines in the console's
// character set, buffered: the library's GBK texts are converted once per
// distinct text for a UTF-8 console, and the output goes out in large writes
// (after every line when the input is a terminal).
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace gazet {

class AnswerWriter {
 public:
  AnswerWriter(std::FILE* out, bool flushEveryLine);
  ~AnswerWriter();

  void write(std::string_view address, const char* country, const char* area);
  void flush();

 private:
  void appendText(const char* gbk);

  std::FILE* out_;
  bool flushEveryLine_;
  bool convert_;
  std::string buffer_;
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> converted_;
};

}  // namespace gazet
