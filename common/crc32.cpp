// Two ways to the same CRC: on x86 processors that multiply carry-less
// (PCLMULQDQ, nearly every one since 2010), 64 bytes at a time are folded
// into four 128-bit lanes and reduced at the end; elsewhere, and for what
// is shorter than a fold, eight bytes a step through eight tables (slicing
// by 8). The processor is asked once, at the first call.
#include "common/crc32.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define GAZET_CRC32_FOLDING 1
#include <emmintrin.h>
#include <wmmintrin.h>
#endif

namespace gazet {
namespace {

constexpr uint32_t kPolynomial = 0xEDB88320;  // reflected

using SliceTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr SliceTables makeSliceTables() {
  SliceTables t{};
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t c = b;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? (c >> 1) ^ kPolynomial : c >> 1;
    t[0][b] = c;
  }
  for (uint32_t b = 0; b < 256; ++b) {
    for (size_t s = 1; s < 8; ++s) t[s][b] = (t[s - 1][b] >> 8) ^ t[0][t[s - 1][b] & 0xFF];
  }
  return t;
}

constexpr SliceTables kSlices = makeSliceTables();

// The running (complemented) CRC over `size` bytes, eight at a time.
uint32_t crcSliced(uint32_t crc, const uint8_t* p, size_t size) {
  for (; size >= 8; p += 8, size -= 8) {
    const uint32_t low = crc ^ getU32(p);
    crc = kSlices[7][low & 0xFF] ^ kSlices[6][(low >> 8) & 0xFF] ^ kSlices[5][(low >> 16) & 0xFF] ^
          kSlices[4][low >> 24] ^ kSlices[3][p[4]] ^ kSlices[2][p[5]] ^ kSlices[1][p[6]] ^
          kSlices[0][p[7]];
  }
  for (; size > 0; ++p, --size) crc = (crc >> 8) ^ kSlices[0][(crc ^ *p) & 0xFF];
  return crc;
}

#if GAZET_CRC32_FOLDING

// x^k mod P for the fold distances, bit-reflected as the folding takes
// them: 4 x 128 bits (k1, k2), 128 bits (k3, k4), 64 bits (k5), and the
// Barrett constants of P (P' and P).
alignas(16) constexpr uint64_t kFold512[2] = {0x0154442bd4, 0x01c6e41596};
alignas(16) constexpr uint64_t kFold128[2] = {0x01751997d0, 0x00ccaa009e};
alignas(16) constexpr uint64_t kFold64[2] = {0x0163cd6124, 0};
alignas(16) constexpr uint64_t kBarrett[2] = {0x01db710641, 0x01f7011641};

#define GAZET_FOLDING_TARGET __attribute__((target("pclmul,sse2")))

GAZET_FOLDING_TARGET inline __m128i load16(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
GAZET_FOLDING_TARGET inline __m128i constants(const uint64_t* k) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(k));
}
// x folded forwards over the distance that `k` stands for, onto `next`.
GAZET_FOLDING_TARGET inline __m128i fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)),
                       next);
}

// The running CRC over `size` bytes, a multiple of 16 and at least 64.
GAZET_FOLDING_TARGET uint32_t crcFolded(uint32_t crc, const uint8_t* p, size_t size) {
  __m128i x1 = _mm_xor_si128(load16(p), _mm_cvtsi32_si128(int(crc)));
  __m128i x2 = load16(p + 16), x3 = load16(p + 32), x4 = load16(p + 48);
  p += 64;
  size -= 64;
  const __m128i k512 = constants(kFold512);
  for (; size >= 64; p += 64, size -= 64) {
    x1 = fold(x1, k512, load16(p));
    x2 = fold(x2, k512, load16(p + 16));
    x3 = fold(x3, k512, load16(p + 32));
    x4 = fold(x4, k512, load16(p + 48));
  }
  const __m128i k128 = constants(kFold128);
  x1 = fold(x1, k128, x2);
  x1 = fold(x1, k128, x3);
  x1 = fold(x1, k128, x4);
  for (; size >= 16; p += 16, size -= 16) x1 = fold(x1, k128, load16(p));

  // 128 bits to 64, then to 32 by Barrett reduction.
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k128, 0x10));
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), constants(kFold64), 0x00),
                     _mm_srli_si128(x1, 4));
  const __m128i barrett = constants(kBarrett);
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
  return uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(_mm_xor_si128(x1, t), 4)));
}

bool processorFolds() {
  static const bool folds = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
  }();
  return folds;
}

#endif  // GAZET_CRC32_FOLDING

}  // namespace

uint32_t crc32(ByteSpan bytes) {
  const uint8_t* p = bytes.data();
  size_t size = bytes.size();
  uint32_t crc = 0xFFFFFFFF;
#if GAZET_CRC32_FOLDING
  if (size >= 64 && processorFolds()) {
    const size_t folded = size & ~size_t(15);
    crc = crcFolded(crc, p, folded);
    p += folded;
    size -= folded;
  }
#endif
  return ~crcSliced(crc, p, size);
}

uint32_t crc32(std::string_view text) {
  return crc32(ByteSpan(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace gazet
