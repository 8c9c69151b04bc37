#include "common/utf8.h"

#include <array>

namespace gazet {
namespace {

// The check as a machine of nine states, each held as a multiple of 6
// (the shift of its next state in a step): the step of a byte value holds
// the next state for every state, 6 bits each, so that a byte costs a
// load, a shift and a mask.
enum Utf8State : uint8_t {
  kWhole,      // between characters
  kIllFormed,  // stays so
  kTail1,      // one continuation byte left (80..BF)
  kTail2,      // two left
  kTail3,      // three left
  kAfterE0,    // A0..BF next (lower would be overlong), then one more
  kAfterED,    // 80..9F next (higher would be a surrogate), then one more
  kAfterF0,    // 90..BF next (lower would be overlong), then two more
  kAfterF4,    // 80..8F next (higher would pass U+10FFFF), then two more
  kStateCount
};

constexpr unsigned kStateBits = 6;

constexpr uint64_t stepOf(unsigned byte) {
  std::array<Utf8State, kStateCount> next{};
  next.fill(kIllFormed);
  if (byte < 0x80) {
    next[kWhole] = kWhole;
  } else if (byte < 0xC0) {
    next[kTail1] = kWhole;
    next[kTail2] = kTail1;
    next[kTail3] = kTail2;
    if (byte >= 0xA0) next[kAfterE0] = kTail1;
    if (byte <= 0x9F) next[kAfterED] = kTail1;
    if (byte >= 0x90) next[kAfterF0] = kTail2;
    if (byte <= 0x8F) next[kAfterF4] = kTail2;
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    next[kWhole] = kTail1;
  } else if (byte == 0xE0) {
    next[kWhole] = kAfterE0;
  } else if (byte == 0xED) {
    next[kWhole] = kAfterED;
  } else if (byte >= 0xE1 && byte <= 0xEF) {
    next[kWhole] = kTail2;
  } else if (byte == 0xF0) {
    next[kWhole] = kAfterF0;
  } else if (byte >= 0xF1 && byte <= 0xF3) {
    next[kWhole] = kTail3;
  } else if (byte == 0xF4) {
    next[kWhole] = kAfterF4;
  }
  uint64_t step = 0;
  for (unsigned s = 0; s < kStateCount; ++s) {
    step |= uint64_t(next[s] * kStateBits) << (s * kStateBits);
  }
  return step;
}

}  // namespace

constinit const std::array<uint64_t, 256> kUtf8Steps = [] {
  std::array<uint64_t, 256> steps{};
  for (unsigned b = 0; b < 256; ++b) steps[b] = stepOf(b);
  return steps;
}();
static_assert(kWhole * kStateBits == kUtf8Whole && kStateCount * kStateBits <= 64);

bool isValidUtf8(std::string_view bytes) {
  uint64_t state = kUtf8Whole;
  for (const char c : bytes) state = utf8Step(state, uint8_t(c));
  return state == kUtf8Whole;
}

char32_t nextUtf8Character(std::string_view bytes, size_t* at) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + *at;
  const size_t length = utf8SequenceLength(p, bytes.size() - *at);
  if (length == 0) {
    *at += 1;
    return 0xFFFD;
  }
  *at += length;
  static constexpr uint8_t kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t c = p[0] & kLeadBits[length];
  for (size_t k = 1; k < length; ++k) c = (c << 6) | (p[k] & 0x3Fu);
  return c;
}

}  // namespace gazet
