// GBK forms of single characters through the C library's iconv.
#include <iconv.h>

#include "common/gbk_characters.h"

namespace gazet {

GbkCharacters::GbkCharacters() {
  iconv_t cd = iconv_open("GBK", "UTF-16LE");
  if (cd != iconv_t(-1)) converter_ = cd;
}

GbkCharacters::~GbkCharacters() {
  if (converter_ != nullptr) iconv_close(static_cast<iconv_t>(converter_));
}

size_t GbkCharacters::encode(char16_t c, char out[2]) {
  if (converter_ == nullptr) return 0;
  iconv_t cd = static_cast<iconv_t>(converter_);
  char in[2] = {char(c & 0xFF), char(c >> 8)};
  char* inPtr = in;
  size_t inLeft = sizeof in;
  char* outPtr = out;
  size_t outLeft = 2;
  const bool converted = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1) && inLeft == 0;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state after a failure
  return converted ? 2 - outLeft : 0;
}

}  // namespace gazet
