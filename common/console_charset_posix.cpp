// The console's character set on POSIX systems: the locale's codeset picks
// it, and iconv converts between UTF-8 and GBK.
#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

#include <clocale>

#include "common/console.h"

namespace gazet {
namespace {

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

void initConsole() {
  std::setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  setConsoleCharset((codeset != nullptr && isGbkCodeset(codeset)) ? ConsoleCharset::kGbk
                                                             : ConsoleCharset::kUtf8);
}

bool utf8ToGbk(std::string_view utf8, std::string* gbk) { return convert("GBK", "UTF-8", utf8, gbk); }
bool gbkToUtf8(std::string_view gbk, std::string* utf8) { return convert("UTF-8", "GBK", gbk, utf8); }

std::string discardTextFromArgument(std::string_view argument) {
  // Most runs discard nothing: the empty text converts to itself, without
  // loading the converters that iconv opens.
  if (argument.empty()) return std::string();
  if (consoleCharset() == ConsoleCharset::kUtf8) {
    const char* codeset = nl_langinfo(CODESET);
    bool utf8Locale = codeset != nullptr && strcasecmp(codeset, "UTF-8") == 0;
    std::string gbk;
    if (utf8Locale && isValidUtf8(argument) && utf8ToGbk(argument, &gbk)) return gbk;
  }
  return std::string(argument);
}

}  // namespace gazet
