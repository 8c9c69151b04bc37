// UTF-8 texts into GBK where a character GBK lacks must not stop the
// conversion (the ipdb input's place texts): such a character becomes "?"
// and is counted. The platform's table decides each character
// (gbk_characters.h), and each distinct character is asked for once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/gbk_characters.h"

namespace gazet {

class LossyGbk {
 public:
  // Appends the GBK form of `utf8` to `out` and returns how many characters
  // became "?". ASCII stays as it is; characters above U+FFFF, which GBK
  // has none of, and ill-formed bytes become "?" too.
  uint32_t append(std::string_view utf8, std::string* out);

 private:
  // What forms_ holds for `c`, asking the platform the first time.
  uint32_t formOf(char16_t c) {
    if (!forms_.empty() && forms_[c] != 0) return forms_[c];
    return askPlatform(c);
  }
  uint32_t askPlatform(char16_t c);

  GbkCharacters platform_;
  // By character of U+0000 to U+FFFF: 0 while not asked, else kKnown with
  // the byte count at bit 16 and the bytes below (first byte high).
  std::vector<uint32_t> forms_;
};

}  // namespace gazet
