// Where the zero bytes of the record area lie, one bit per byte. A load
// measures every text that a record names, and most references point far
// back into the area: through the map, the length of a text is a word or two
// of a table an eighth of the area's size, which stays in cache, instead of
// a read at a far offset of the area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/coding.h"

namespace gazet {

class ZeroByteMap {
 public:
  // Maps `bytes`. Throws std::bad_alloc when memory is short.
  explicit ZeroByteMap(ByteSpan bytes);

  // The length of the terminated text at `pos` (below the mapped size):
  // false when no zero byte follows it inside the bytes.
  bool lengthAt(uint64_t pos, uint32_t* length) const {
    // `pos` lies inside bytes in memory: it fits a size_t.
    const size_t word = size_t(pos >> 6);
    const uint64_t bits = words_[word] >> (pos & 63);
    if (bits != 0) {
      *length = uint32_t(__builtin_ctzll(bits));
      return true;
    }
    return lengthBeyond(word + 1, pos, length);
  }

 private:
  bool lengthBeyond(size_t word, uint64_t pos, uint32_t* length) const;

  std::unique_ptr<uint64_t[]> words_;  // bit i of word w: byte 64 w + i is zero
  size_t count_ = 0;
};

}  // namespace gazet
