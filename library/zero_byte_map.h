// Where the zero bytes of the record area lie, one bit per byte. A load
// measures every text that a record names, and most references point far
// back into the area: through the map, the length of a text is a word or two
// of a table an eighth of the area's size, which stays in cache, instead of
// a read at a far offset of the area.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/coding.h"
#include "common/compiler.h"
#include "library/owned_bytes.h"

namespace gazet {

class ZeroByteMap {
 public:
  // Maps `bytes`; false when memory is short.
  bool map(ByteSpan bytes);

  // map in steps, for threads that share the work: the room and the
  // ragged end of `bytes` (false when memory is short), then the whole
  // 64-byte blocks from `from` to `to`, every one of wholeBlocks() once.
  bool allocate(ByteSpan bytes);
  size_t wholeBlocks() const { return bytes_.size() / 64; }
  void mapBlocks(size_t from, size_t to);

  // The length of the terminated text at `pos` (below the mapped size):
  // false when no zero byte follows it inside the bytes.
  bool lengthAt(uint64_t pos, uint32_t* length) const {
    // `pos` lies inside bytes in memory: it fits a size_t.
    const size_t word = size_t(pos >> 6);
    const unsigned shift = unsigned(pos & 63);
    // The bits from `pos` on, with the next word's filling the top: one
    // text in four would run past its word's end otherwise, a branch the
    // processor cannot foresee. (Two shifts, as a shift by 64 is undefined.)
    const uint64_t* words = this->words();
    const uint64_t bits = words[word] >> shift | (words[word + 1] << 1) << (63 - shift);
    if (bits != 0) {
      *length = uint32_t(countTrailingZeros(bits));
      return true;
    }
    return lengthBeyond(word + 1, pos, length);
  }

 private:
  bool lengthBeyond(size_t word, uint64_t pos, uint32_t* length) const;

  // Bit i of word w: byte 64 w + i is zero; then a word of no zero bytes,
  // the next word of the last.
  uint64_t* words() const { return reinterpret_cast<uint64_t*>(block_.data.get()); }

  OwnedBytes block_;  // the words, from the library's byte heap
  size_t count_ = 0;
  ByteSpan bytes_;
};

}  // namespace gazet
