#include "common/console.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <strings.h>

namespace gazet {
namespace {

ConsoleCharset gCharset = ConsoleCharset::kUtf8;

bool convert(const char* to, const char* from, std::string_view in, std::string* out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == iconv_t(-1)) return false;
  // Four bytes for each byte in: the most any conversion here needs (ASCII
  // read as UTF-8 into UTF-32); iconv stops short on a smaller buffer.
  out->assign(in.size() * 4 + 4, '\0');
  char* inPtr = const_cast<char*>(in.data());
  size_t inLeft = in.size();
  char* outPtr = out->data();
  size_t outLeft = out->size();
  bool ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1) && inLeft == 0;
  iconv_close(cd);
  out->resize(ok ? out->size() - outLeft : 0);
  return ok;
}

bool isValidUtf8(std::string_view s) {
  std::string ignored;
  return convert("UTF-32LE", "UTF-8", s, &ignored);
}

}  // namespace

bool isGbkCodeset(std::string_view codeset) {
  for (const char* name : {"GBK", "GB2312", "GB18030", "CP936"}) {
    if (codeset.size() == std::string_view(name).size() &&
        strncasecmp(codeset.data(), name, codeset.size()) == 0) {
      return true;
    }
  }
  return false;
}

void initConsole() {
  std::setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  gCharset = (codeset != nullptr && isGbkCodeset(codeset)) ? ConsoleCharset::kGbk
                                                           : ConsoleCharset::kUtf8;
}

ConsoleCharset consoleCharset() { return gCharset; }
void setConsoleCharset(ConsoleCharset charset) { gCharset = charset; }

bool utf8ToGbk(std::string_view utf8, std::string* gbk) { return convert("GBK", "UTF-8", utf8, gbk); }
bool gbkToUtf8(std::string_view gbk, std::string* utf8) { return convert("UTF-8", "GBK", gbk, utf8); }

std::string consoleText(std::string_view utf8) {
  if (gCharset == ConsoleCharset::kUtf8) return std::string(utf8);
  std::string gbk;
  // Every program text is representable in GBK; fall back to the bytes.
  if (!utf8ToGbk(utf8, &gbk)) return std::string(utf8);
  return gbk;
}

std::string discardTextFromArgument(std::string_view argument) {
  if (gCharset == ConsoleCharset::kUtf8) {
    const char* codeset = nl_langinfo(CODESET);
    bool utf8Locale = codeset != nullptr && strcasecmp(codeset, "UTF-8") == 0;
    std::string gbk;
    if (utf8Locale && isValidUtf8(argument) && utf8ToGbk(argument, &gbk)) return gbk;
  }
  return std::string(argument);
}

std::string formatGeneral(float value) {
  char buf[32];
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
  std::fwrite(buf_.data(), 1, buf_.size(), stdout);
  std::fflush(stdout);
  buf_.clear();
}

void printLine(std::string_view utf8) { ConsoleLine().text(utf8).end(); }

void printText(std::string_view utf8) { ConsoleLine().text(utf8).endNoNewline(); }

}  // namespace gazet
