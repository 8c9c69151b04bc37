// GBK forms of single characters through the system's code page 936 table.
#include <windows.h>

#include "common/gbk_characters.h"

namespace gazet {

GbkCharacters::GbkCharacters() = default;
GbkCharacters::~GbkCharacters() = default;

size_t GbkCharacters::encode(char16_t c, char out[2]) {
  constexpr UINT kGbkCodePage = 936;
  const wchar_t wide = wchar_t(c);
  BOOL usedDefault = FALSE;
  // WC_NO_BEST_FIT_CHARS: a character the code page lacks is reported, not
  // turned into a look-alike.
  const int bytes = WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS, &wide, 1, out, 2,
                                        nullptr, &usedDefault);
  if (bytes <= 0 || usedDefault) return 0;
  return size_t(bytes);
}

}  // namespace gazet
