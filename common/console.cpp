/*
 * Converts program texts to the console's charset and writes finished lines to the chosen stream.
 * Both settings are shared by the whole process. The charset acts when a piece is appended, the
 * stream when the line is ended, so a change of charset leaves pieces already in the buffer as
 * they were.
 */
#include "common/console.h"

#include <cstdio>

namespace gazet {
namespace {

ConsoleCharset gCharset = ConsoleCharset::kUtf8;
ConsoleStream gStream = ConsoleStream::kStandardOutput;

}  // namespace

ConsoleCharset consoleCharset() { return gCharset; }
void setConsoleCharset(ConsoleCharset charset) { gCharset = charset; }
ConsoleStream consoleStream() { return gStream; }
void setConsoleStream(ConsoleStream stream) { gStream = stream; }

std::string consoleText(std::string_view utf8) {
  if (gCharset == ConsoleCharset::kUtf8) return std::string(utf8);
  std::string gbk;
  // Every program text is representable in GBK; fall back to the bytes.
  if (!utf8ToGbk(utf8, &gbk)) return std::string(utf8);
  return gbk;
}

std::string formatGeneral(float value) {
  char buf[32];
  // The longest results, such as -1.17549e-38, take 12 characters, well inside the buffer.
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(value));
  return buf;
}

ConsoleLine& ConsoleLine::text(std::string_view utf8) {
  buf_ += consoleText(utf8);
  return *this;
}
ConsoleLine& ConsoleLine::raw(std::string_view bytes) {
  buf_ += bytes;
  return *this;
}
ConsoleLine& ConsoleLine::number(uint64_t value) {
  buf_ += std::to_string(value);
  return *this;
}
ConsoleLine& ConsoleLine::signedNumber(int64_t value) {
  buf_ += std::to_string(value);
  return *this;
}
ConsoleLine& ConsoleLine::general(float value) {
  buf_ += formatGeneral(value);
  return *this;
}

void ConsoleLine::end() {
  buf_ += '\n';
  endNoNewline();
}

void ConsoleLine::endNoNewline() {
  std::FILE* out = gStream == ConsoleStream::kStandardError ? stderr : stdout;
  std::fwrite(buf_.data(), 1, buf_.size(), out);
  // Without a newline, a line-buffered stream would hold the text back.
  std::fflush(out);
  // Emptied so that the same object can build the next line.
  buf_.clear();
}

void printLine(std::string_view utf8) { ConsoleLine().text(utf8).end(); }

}  // namespace gazet
