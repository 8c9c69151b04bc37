#include "library/text_ends6.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/compiler.h"

namespace gazet {
namespace {

// Bit i set where byte i of the 64 bytes at p is zero.
uint64_t zeroBits(const uint8_t* p) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  auto bitsOf = [&](unsigned i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    return uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)))) << (16 * i);
  };
  return bitsOf(0) | bitsOf(1) | bitsOf(2) | bitsOf(3);
#else
  uint64_t bits = 0;
  for (unsigned i = 0; i < 64; ++i) bits |= uint64_t(p[i] == 0) << i;
  return bits;
#endif
}

}  // namespace

bool TextEnds6::map(ByteSpan area) {
  // Positions are below 2^32 (an area offset is 32-bit); kNone is above them.
  if (area.size() >= kNone) return false;
  const size_t blocks = (area.size() + 63) / 64;
  // The words, then the next-zero entries with one for "past the end".
  const size_t wordBytes = (blocks + 1) * sizeof(uint64_t);
  if (!block_.allocate(wordBytes + (blocks + 2) * sizeof(uint32_t))) return false;
  uint64_t* zeros = reinterpret_cast<uint64_t*>(block_.data.get());
  uint32_t* nextZero = reinterpret_cast<uint32_t*>(block_.data.get() + wordBytes);
  const uint8_t* p = area.data();
  const size_t whole = area.size() / 64;
  for (size_t b = 0; b < whole; ++b) zeros[b] = zeroBits(p + 64 * b);
  if (whole < blocks) {
    // The bytes past the area are no zeros of it.
    uint8_t tail[64];
    std::memset(tail, 1, sizeof tail);
    std::memcpy(tail, p + 64 * whole, area.size() - 64 * whole);
    zeros[whole] = zeroBits(tail);
  }
  zeros[blocks] = 0;
  nextZero[blocks] = nextZero[blocks + 1] = kNone;
  for (size_t b = blocks; b-- > 0;) {
    nextZero[b] = zeros[b] != 0 ? uint32_t(64 * b + countTrailingZeros(zeros[b])) : nextZero[b + 1];
  }
  zeros_ = zeros;
  nextZero_ = nextZero;
  return true;
}

}  // namespace gazet
