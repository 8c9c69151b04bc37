/*
 * Builds output lines in one string and hands them to the C stream in pieces of about 64 KiB, or
 * when flush() is called. Answers of both address families go through one template, where the
 * overloads of appendAddress pick the address form. Texts arrive as GBK pointers and their
 * conversions are cached by pointer, so forgetTexts must run before texts of another handle are
 * written. No destructor flushes: the owner has to call flush() last and check its result.
 */
#include "lookup/answer_writer.h"

#include "common/address6_text.h"
#include "common/console.h"
#include "common/dotted_format.h"
#include "common/lossy_gbk.h"
#include "lookup/control_escape.h"

namespace gazet {
namespace {

constexpr size_t kFlushAt = 1 << 16;
// Far above the real database's ~132,000 distinct texts; the bound only
// keeps a data file of endless texts from growing the cache without end.
constexpr size_t kMaxCachedTexts = 1 << 20;

void appendAddress(std::string* out, uint32_t address) {
  char text[kDottedAddressRoom];
  out->append(text, appendDottedAddress(text, address));
}

void appendAddress(std::string* out, const Address6& address) {
  char text[kAddress6TextSize];
  out->append(text, formatAddress6(address, text));
}

void appendAddress(std::string* out, const uint8_t (&address)[16]) {
  appendAddress(out, address6FromBytes(address));
}

}  // namespace

AnswerWriter::AnswerWriter(std::FILE* out, const OutputSettings& settings)
    : out_(out),
      settings_(settings),
      convert_(settings.format == OutputFormat::kJson || settings.utf8 ||
               consoleCharset() == ConsoleCharset::kUtf8) {
  // The size is tested only at the end of a line, so the buffer can pass kFlushAt by part of one;
  // the extra 4096 bytes spare a reallocation for lines up to about that length.
  buffer_.reserve(kFlushAt + 4096);
}

// The pointer alone is the key: it must stand for the same bytes and length as long as the cache
// holds it. A returned reference is good only until the next call, which may clear the cache, so
// callers copy the text out at once.
const std::string& AnswerWriter::utf8Of(const char* gbk, size_t length) {
  auto found = converted_.find(gbk);
  if (found != converted_.end()) return found->second;
  if (converted_.size() >= kMaxCachedTexts) converted_.clear();
  return converted_.emplace(gbk, gbkToUtf8Lossy(std::string_view(gbk, length))).first->second;
}

void AnswerWriter::appendText(const char* gbk, size_t length) {
  std::string_view text = convert_ ? std::string_view(utf8Of(gbk, length)) : std::string_view(gbk, length);
  appendControlsEscaped(&buffer_, text);
}

void AnswerWriter::appendJsonString(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  buffer_ += '"';
  for (char c : utf8) {
    // Unsigned, since a plain char may be signed: UTF-8 bytes from 0x80 up would then compare
    // below 0x20 and be escaped.
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      buffer_ += '\\';
      buffer_ += c;
    } else if (u < 0x20) {
      buffer_ += "\\u00";
      buffer_ += kHex[u >> 4];
      buffer_ += kHex[u & 15];
    } else {
      buffer_ += c;
    }
  }
  buffer_ += '"';
}

void AnswerWriter::appendJsonText(const char* gbk, size_t length) {
  appendJsonString(utf8Of(gbk, length));
}

void AnswerWriter::endLine() {
  buffer_ += '\n';
  if (buffer_.size() >= kFlushAt) flush();
}

template <typename Address, typename Answer>
void AnswerWriter::writeAnswer(std::string_view input, const Address& address, const Answer& a) {
  if (settings_.format == OutputFormat::kJson) {
    buffer_ += "{\"address\":\"";
    appendAddress(&buffer_, address);
    buffer_ += "\",\"country\":";
    appendJsonText(a.country, a.country_length);
    buffer_ += ",\"area\":";
    appendJsonText(a.area, a.area_length);
    buffer_ += ",\"first\":\"";
    appendAddress(&buffer_, a.first);
    buffer_ += "\",\"last\":\"";
    appendAddress(&buffer_, a.last);
    buffer_ += "\"}";
  } else {
    buffer_ += input;
    buffer_ += '\t';
    appendText(a.country, a.country_length);
    buffer_ += '\t';
    appendText(a.area, a.area_length);
    if (settings_.range) {
      buffer_ += '\t';
      appendAddress(&buffer_, a.first);
      buffer_ += '\t';
      appendAddress(&buffer_, a.last);
    }
  }
  endLine();
}

void AnswerWriter::write(std::string_view input, uint32_t address, const gazet_answer& answer) {
  writeAnswer(input, address, answer);
}

void AnswerWriter::write6(std::string_view input, const Address6& address, const gazet_answer6& answer) {
  writeAnswer(input, address, answer);
}

// Leaves the object without its closing brace, so that writeInfo can still add the "ipv6" member.
void AnswerWriter::appendInfoJson(const gazet_info& info) {
  buffer_ += "{\"records\":" + std::to_string(info.record_count) + ",\"built\":\"";
  buffer_ += info.built;
  buffer_ += "\",\"packed\":";
  buffer_ += info.packed ? "true" : "false";
  buffer_ += ",\"edition_country\":";
  appendJsonText(info.edition_country, info.edition_country_length);
  buffer_ += ",\"edition_area\":";
  appendJsonText(info.edition_area, info.edition_area_length);
}

// Each name after the first brings the newline that ends the row before it; endLine ends the last
// row.
void AnswerWriter::appendInfoLines(const gazet_info& info, const char* suffix) {
  buffer_ += std::string("records") + suffix + "\t" + std::to_string(info.record_count);
  buffer_ += std::string("\nbuilt") + suffix + "\t";
  buffer_ += info.built;
  buffer_ += std::string("\npacked") + suffix + "\t";
  buffer_ += info.packed ? "yes" : "no";
  buffer_ += std::string("\nedition") + suffix + "\t";
  appendText(info.edition_country, info.edition_country_length);
  buffer_ += '\t';
  appendText(info.edition_area, info.edition_area_length);
  endLine();
}

void AnswerWriter::writeInfo(const gazet_info& info, const gazet_info* info6) {
  if (settings_.format == OutputFormat::kJson) {
    appendInfoJson(info);
    if (info6 != nullptr) {
      buffer_ += ",\"ipv6\":";
      appendInfoJson(*info6);
      buffer_ += '}';
    }
    buffer_ += '}';
    endLine();
    return;
  }
  appendInfoLines(info, "");
  if (info6 != nullptr) appendInfoLines(*info6, "6");
}

bool AnswerWriter::flush() {
  if (failed_) return false;
  if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), out_) != buffer_.size()) {
    failed_ = true;
  }
  // Emptied after a failed write too: part of it may have gone out, and writing it again would
  // repeat that part.
  buffer_.clear();
  // fwrite may leave bytes in the stream's own buffer, so an error such as a full disk can show
  // only here.
  if (std::fflush(out_) != 0 || std::ferror(out_)) failed_ = true;
  return !failed_;
}

}  // namespace gazet
