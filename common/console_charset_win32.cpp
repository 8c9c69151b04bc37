// The console's character set on Windows: always GBK (code page 936), the
// code page of the program's texts and of the place texts. Conversions go
// through UTF-16 with the system's own code page tables; the command line's
// bytes are already in code page 936 and are taken as they are.
#include <windows.h>

#include "common/console.h"

namespace gazet {
namespace {

constexpr UINT kGbkCodePage = 936;

// `flags` make MultiByteToWideChar refuse what is not valid in `from`.
bool convert(UINT from, DWORD flags, UINT to, std::string_view in, std::string* out) {
  out->clear();
  if (in.empty()) return true;
  if (in.size() > 0x3FFFFFFF) return false;
  int inSize = int(in.size());
  int wide = MultiByteToWideChar(from, flags, in.data(), inSize, nullptr, 0);
  if (wide <= 0) return false;
  std::wstring utf16(size_t(wide), L'\0');
  if (MultiByteToWideChar(from, flags, in.data(), inSize, utf16.data(), wide) != wide) return false;
  // A character the target lacks must fail, not become a '?'; code page
  // 65001 accepts no default-character arguments.
  BOOL usedDefault = FALSE;
  BOOL* lossy = to == CP_UTF8 ? nullptr : &usedDefault;
  DWORD toFlags = to == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  int bytes = WideCharToMultiByte(to, toFlags, utf16.data(), wide, nullptr, 0, nullptr, lossy);
  if (bytes <= 0 || usedDefault) return false;
  out->assign(size_t(bytes), '\0');
  if (WideCharToMultiByte(to, toFlags, utf16.data(), wide, out->data(), bytes, nullptr, lossy) != bytes ||
      usedDefault) {
    out->clear();
    return false;
  }
  return true;
}

}  // namespace

void initConsole() { setConsoleCharset(ConsoleCharset::kGbk); }

bool utf8ToGbk(std::string_view utf8, std::string* gbk) {
  return convert(CP_UTF8, MB_ERR_INVALID_CHARS, kGbkCodePage, utf8, gbk);
}

bool gbkToUtf8(std::string_view gbk, std::string* utf8) {
  return convert(kGbkCodePage, MB_ERR_INVALID_CHARS, CP_UTF8, gbk, utf8);
}

std::string discardTextFromArgument(std::string_view argument) { return std::string(argument); }

}  // namespace gazet
