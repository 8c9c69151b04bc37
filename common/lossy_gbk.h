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
  // The GBK bytes of `c` (U+0080 to U+FFFF, no surrogate): the lead byte
  // high, or a single byte, or 0 for none; asked of the platform the
  // first time.
  uint16_t formOf(char16_t c);

  GbkCharacters platform_;
  // The characters asked for so far, by open addressing: the character in
  // the low 16 bits (0 for a free slot; no character below U+0080 is
  // kept), its form in the high 16. Real texts use a few thousand distinct
  // characters, which this keeps in a few tens of KiB, near at hand.
  std::vector<uint32_t> forms_;
  size_t known_ = 0;
};

}  // namespace gazet
