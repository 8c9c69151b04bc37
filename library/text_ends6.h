// Where the texts of a gazet6.dat record area end: a bit for each zero byte
// of the area and, for each 64-byte block, the first zero byte at or
// behind its start. The table build measures every text a record names
// through it: a word or two of a map a twelfth of the area's size, instead
// of a scan at a far offset of the area, and never more than that however
// long the text runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/coding.h"
#include "common/compiler.h"
#include "library/owned_bytes.h"

namespace gazet {

class TextEnds6 {
 public:
  // Maps `area`; false when memory is short.
  bool map(ByteSpan area);

  // The length of the terminated text at `pos` (below the area's size):
  // false when no zero byte follows it inside the area.
  bool lengthAt(uint64_t pos, uint32_t* length) const {
    const size_t block = size_t(pos >> 6);
    const uint64_t bits = zeros_[block] >> (pos & 63);
    if (bits != 0) {
      *length = uint32_t(countTrailingZeros(bits));
      return true;
    }
    const uint32_t next = nextZero_[block + 1];
    if (next == kNone) return false;
    *length = uint32_t(next - pos);
    return true;
  }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;

  OwnedBytes block_;
  const uint64_t* zeros_ = nullptr;     // bit i of word b: byte 64 b + i is zero
  const uint32_t* nextZero_ = nullptr;  // entry b: the first zero byte at or behind 64 b, or kNone
};

}  // namespace gazet
