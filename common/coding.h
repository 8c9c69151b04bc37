// Fixed-width little-endian encoding and decoding. Every byte-order decision
// of the file formats lives here; nothing else shifts bytes by hand.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace gazet {

using ByteSpan = std::span<const uint8_t>;
using Bytes = std::vector<uint8_t>;

// Unchecked forms: the caller guarantees the bytes are there.
inline void putU8(uint8_t* dst, uint8_t v) { dst[0] = v; }
inline void putU16(uint8_t* dst, uint16_t v) {
  dst[0] = uint8_t(v);
  dst[1] = uint8_t(v >> 8);
}
inline void putU24(uint8_t* dst, uint32_t v) {
  dst[0] = uint8_t(v);
  dst[1] = uint8_t(v >> 8);
  dst[2] = uint8_t(v >> 16);
}
inline void putU32(uint8_t* dst, uint32_t v) {
  dst[0] = uint8_t(v);
  dst[1] = uint8_t(v >> 8);
  dst[2] = uint8_t(v >> 16);
  dst[3] = uint8_t(v >> 24);
}
inline void putU64(uint8_t* dst, uint64_t v) {
  putU32(dst, uint32_t(v));
  putU32(dst + 4, uint32_t(v >> 32));
}

inline uint16_t getU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t getU24(const uint8_t* p) {
  // Compilers join the bytes of getU32 into one load but not these three:
  // on a little-endian host the low two are one 16-bit load.
  if constexpr (std::endian::native == std::endian::little) {
    uint16_t low;
    std::memcpy(&low, p, 2);
    return uint32_t(low) | (uint32_t(p[2]) << 16);
  }
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
}
inline uint32_t getU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
         (uint32_t(p[3]) << 24);
}
inline uint64_t getU64(const uint8_t* p) {
  return uint64_t(getU32(p)) | (uint64_t(getU32(p + 4)) << 32);
}

// Big-endian forms, for the formats that store their numbers so (the ipdb
// input).
inline uint16_t getBigU16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t getBigU32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline void putBigU16(uint8_t* dst, uint16_t v) {
  dst[0] = uint8_t(v >> 8);
  dst[1] = uint8_t(v);
}
inline void putBigU32(uint8_t* dst, uint32_t v) {
  dst[0] = uint8_t(v >> 24);
  dst[1] = uint8_t(v >> 16);
  dst[2] = uint8_t(v >> 8);
  dst[3] = uint8_t(v);
}

// Little-endian value of `width` bytes (0 to 4); width 0 is the value 0.
inline uint32_t getUVar(const uint8_t* p, unsigned width) {
  uint32_t v = 0;
  for (unsigned i = 0; i < width; ++i) v |= uint32_t(p[i]) << (8 * i);
  return v;
}
inline void putUVar(uint8_t* dst, uint32_t v, unsigned width) {
  for (unsigned i = 0; i < width; ++i) dst[i] = uint8_t(v >> (8 * i));
}

// Appending forms, for builders that grow a buffer: Bytes, or any vector of
// bytes that grows alike.
template <typename Buffer>
void appendU24(Buffer& dst, uint32_t v) {
  size_t at = dst.size();
  dst.resize(at + 3);
  putU24(dst.data() + at, v);
}
template <typename Buffer>
void appendU32(Buffer& dst, uint32_t v) {
  size_t at = dst.size();
  dst.resize(at + 4);
  putU32(dst.data() + at, v);
}
template <typename Buffer>
void appendUVar(Buffer& dst, uint32_t v, unsigned width) {
  size_t at = dst.size();
  dst.resize(at + width);
  putUVar(dst.data() + at, v, width);
}

// Checked forms over a span: false when the field does not lie wholly inside.
inline bool fits(ByteSpan bytes, uint64_t pos, uint64_t width) {
  return pos <= bytes.size() && width <= bytes.size() - pos;
}
inline bool readU8(ByteSpan bytes, uint64_t pos, uint8_t* out) {
  if (!fits(bytes, pos, 1)) return false;
  *out = bytes[size_t(pos)];  // below bytes.size(): fits a size_t
  return true;
}
inline bool readU24(ByteSpan bytes, uint64_t pos, uint32_t* out) {
  if (!fits(bytes, pos, 3)) return false;
  *out = getU24(bytes.data() + pos);
  return true;
}

// Nonzero when one of the eight bytes of `word` is zero; on a little-endian
// load the lowest flagged byte is the first zero byte in memory (the borrow
// only flags bytes above a zero one).
inline uint64_t zeroByteMask(uint64_t word) {
  return (word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull;
}

// Length of the zero-terminated text at pos, or false when no terminator
// follows inside the span.
bool findTextEnd(ByteSpan bytes, uint64_t pos, size_t* length);

}  // namespace gazet
