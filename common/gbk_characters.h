// The platform's table from characters to GBK (code page 936), asked one
// character at a time: iconv on POSIX systems, WideCharToMultiByte on
// Windows. Only the shells (gbk_characters_posix.cpp, _win32.cpp) know how.
#pragma once

#include <cstddef>

namespace gazet {

class GbkCharacters {
 public:
  GbkCharacters();
  ~GbkCharacters();
  GbkCharacters(const GbkCharacters&) = delete;
  GbkCharacters& operator=(const GbkCharacters&) = delete;

  // The GBK bytes of `c` (U+0080 to U+FFFF, not a surrogate) in `out`, and
  // their count (1 or 2); 0 when GBK has no form of it. Never a best fit:
  // a character is its own GBK form or none.
  size_t encode(char16_t c, char out[2]);

 private:
  void* converter_ = nullptr;  // the shell's converter, opened once
};

}  // namespace gazet
