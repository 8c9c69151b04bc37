// UTF-8 as the ipdb input's texts hold it: a strict check and a decoder of
// one character at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace gazet {

// The length of the well-formed sequence at `p` (1 to 4), of at most
// `left` bytes, or 0 when it is ill-formed: a stray continuation byte, a
// cut or overlong sequence, a surrogate, or a character above U+10FFFF.
inline size_t utf8SequenceLength(const uint8_t* p, size_t left) {
  const uint8_t lead = p[0];
  if (lead < 0x80) return 1;
  const auto continuation = [](uint8_t b) { return (b & 0xC0) == 0x80; };
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return left >= 2 && continuation(p[1]) ? 2 : 0;
  if (lead < 0xF0) {
    if (left < 3 || !continuation(p[1]) || !continuation(p[2])) return 0;
    if (lead == 0xE0 && p[1] < 0xA0) return 0;  // overlong
    if (lead == 0xED && p[1] > 0x9F) return 0;  // a surrogate
    return 3;
  }
  if (lead > 0xF4 || left < 4 || !continuation(p[1]) || !continuation(p[2]) || !continuation(p[3])) {
    return 0;
  }
  if (lead == 0xF0 && p[1] < 0x90) return 0;  // overlong
  if (lead == 0xF4 && p[1] > 0x8F) return 0;  // above U+10FFFF
  return 4;
}

// The same check a byte at a time, with no branch for the bytes to
// mispredict: start from kUtf8Whole and step through every byte; the bytes
// are well-formed exactly when the state is kUtf8Whole after the last one
// (an ill-formed byte leaves it for good).
extern const std::array<uint64_t, 256> kUtf8Steps;
constexpr uint64_t kUtf8Whole = 0;
inline uint64_t utf8Step(uint64_t state, uint8_t byte) { return (kUtf8Steps[byte] >> state) & 63; }

// True when `bytes` is well-formed UTF-8 throughout.
bool isValidUtf8(std::string_view bytes);

// The character that begins at `at` (below bytes.size()) and the byte after
// it. An ill-formed sequence is one character of its first byte, decoded as
// U+FFFD, so that a caller always moves on.
char32_t nextUtf8Character(std::string_view bytes, size_t* at);

}  // namespace gazet
