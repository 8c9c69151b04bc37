// Conversions between UTF-8 and GBK that a text the other side cannot
// hold must not stop. UTF-8 into GBK (the ipdb input's place texts): a
// character GBK lacks becomes "?" and is counted; the platform's table
// decides each character (gbk_characters.h), and each distinct character
// is asked for once. GBK into UTF-8 (texts of a data file, for readers of
// UTF-8): bytes that are no GBK character become U+FFFD.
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

// The UTF-8 form of `gbk`, in one conversion (console.h's gbkToUtf8) when
// the text is GBK throughout; otherwise character by character: ASCII as
// it is, a two-byte GBK character where it converts, and U+FFFD for each
// byte that begins no character.
std::string gbkToUtf8Lossy(std::string_view gbk);

}  // namespace gazet
