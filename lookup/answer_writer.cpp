#include "lookup/answer_writer.h"

#include "common/console.h"

namespace gazet {
namespace {

constexpr size_t kFlushAt = 1 << 16;
// The library has at most this many distinct texts, so the cache stays small;
// the bound only guards against a data file of endless texts.
constexpr size_t kMaxCachedTexts = 1 << 20;

}  // namespace

AnswerWriter::AnswerWriter(std::FILE* out, bool flushEveryLine)
    : out_(out), flushEveryLine_(flushEveryLine), convert_(consoleCharset() == ConsoleCharset::kUtf8) {
  buffer_.reserve(kFlushAt + 4096);
}

AnswerWriter::~AnswerWriter() { flush(); }

void AnswerWriter::appendText(const char* gbk) {
  std::string_view text(gbk);
  if (!convert_) {
    buffer_ += text;
    return;
  }
  auto found = converted_.find(text);
  if (found != converted_.end()) {
    buffer_ += found->second;
    return;
  }
  std::string utf8;
  // Bytes that are no GBK text go out as they are.
  if (!gbkToUtf8(text, &utf8)) utf8 = text;
  buffer_ += utf8;
  if (converted_.size() < kMaxCachedTexts) converted_.emplace(text, std::move(utf8));
}

void AnswerWriter::write(std::string_view address, const char* country, const char* area) {
  buffer_ += address;
  buffer_ += '\t';
  appendText(country);
  buffer_ += '\t';
  appendText(area);
  buffer_ += '\n';
  if (flushEveryLine_ || buffer_.size() >= kFlushAt) flush();
}

void AnswerWriter::flush() {
  if (!buffer_.empty()) std::fwrite(buffer_.data(), 1, buffer_.size(), out_);
  std::fflush(out_);
  buffer_.clear();
}

}  // namespace gazet
