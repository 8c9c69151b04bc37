#include "library/zero_byte_map.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/compiler.h"

namespace gazet {
namespace {

// The zero bytes of a 64-byte block as the bits of a word.
inline uint64_t zeroBitsOfBlock(const uint8_t* block) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  uint64_t bits = 0;
  for (unsigned i = 0; i < 4; ++i) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
    bits |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)))) << (16 * i);
  }
  return bits;
#else
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  uint64_t bits = 0;
  for (unsigned i = 0; i < 8; ++i) {
    uint64_t w;
    std::memcpy(&w, block + 8 * i, 8);
    // 0x80 in exactly the zero bytes (no borrow runs between bytes), then
    // those eight flags gathered into the top byte by one multiplication.
    const uint64_t flags = ~(((w & kLow7) + kLow7) | w | kLow7);
    bits |= ((flags >> 7) * 0x0102040810204080ull >> 56) << (8 * i);
  }
  return bits;
#endif
}

}  // namespace

bool ZeroByteMap::map(ByteSpan bytes) {
  if (!allocate(bytes)) return false;
  mapBlocks(0, wholeBlocks());
  return true;
}

bool ZeroByteMap::allocate(ByteSpan bytes) {
  bytes_ = bytes;
  const size_t size = bytes.size();
  count_ = size / 64 + (size % 64 != 0 ? 1 : 0);
  // Written whole right away: the byte heap gives the map huge pages
  // where the system has them.
  if (!block_.allocate((count_ + 1) * sizeof(uint64_t))) return false;
  uint64_t* words = this->words();
  words[count_] = 0;
  const uint8_t* data = bytes.data();
  const size_t whole = size / 64;
  if (whole < count_) {
    uint64_t bits = 0;
    for (size_t i = 64 * whole; i < size; ++i) bits |= uint64_t(data[i] == 0) << (i - 64 * whole);
    words[whole] = bits;
  }
  return true;
}

void ZeroByteMap::mapBlocks(size_t from, size_t to) {
  uint64_t* words = this->words();
  const uint8_t* data = bytes_.data();
  for (size_t w = from; w < to; ++w) words[w] = zeroBitsOfBlock(data + 64 * w);
}

bool ZeroByteMap::lengthBeyond(size_t word, uint64_t pos, uint32_t* length) const {
  const uint64_t* words = this->words();
  for (; word < count_; ++word) {
    if (words[word] != 0) {
      *length = uint32_t(64 * uint64_t(word) + uint64_t(countTrailingZeros(words[word])) - pos);
      return true;
    }
  }
  return false;
}

}  // namespace gazet
