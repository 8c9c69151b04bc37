/*
 * Encodes the pieces of a MaxMind DB file: control bytes, strings, unsigned integers and pointers
 * are appended to a buffer, and tree records are put into a node in place. The size functions
 * share their thresholds with the append functions, so a caller can weigh a pointer against a copy
 * before writing either.
 */
#include "export/mmdb_format.h"

namespace gazet {
namespace {

constexpr uint8_t kExtendedTypeBase = 7;
// Each base is the one before plus what its extra bytes can count: 29 + 256 = 285, and 285 + 65536
// = 65821.
constexpr uint32_t kSize1Base = 29, kSize2Base = 285, kSize3Base = 65821;
// Pointers gain three bits from the control byte: 2^11, then 2^19 more, then 2^27 more.
constexpr uint64_t kPointer1Base = 2048, kPointer2Base = 526336, kPointer3Base = 134744064;

// The low `width` bytes of `value`, most significant first.
void appendBigEndian(Bytes& out, uint64_t value, unsigned width) {
  for (unsigned i = width; i-- > 0;) out.push_back(uint8_t(value >> (8 * i)));
}
void putBigEndian(uint8_t* dst, uint32_t value, unsigned width) {
  for (unsigned i = 0; i < width; ++i) dst[i] = uint8_t(value >> (8 * (width - 1 - i)));
}

unsigned extraSizeBytes(uint32_t size) {
  if (size < kSize1Base) return 0;
  if (size < kSize2Base) return 1;
  if (size < kSize3Base) return 2;
  return 3;
}

// Zero gives 0, so appendMmdbUint writes the number 0 without any payload bytes.
unsigned byteCount(uint64_t value) {
  unsigned n = 0;
  for (; value != 0; value >>= 8) ++n;
  return n;
}

}  // namespace

size_t mmdbControlSize(MmdbType type, uint32_t size) {
  return 1 + (uint8_t(type) > kExtendedTypeBase ? 1 : 0) + extraSizeBytes(size);
}

void appendMmdbControl(Bytes& out, MmdbType type, uint32_t size) {
  const unsigned extra = extraSizeBytes(size);
  const uint32_t bases[] = {0, kSize1Base, kSize2Base, kSize3Base};
  // Size 300 needs two extra bytes: the low bits hold 30, and 300 - 285 = 15 follows as 00 0F.
  const uint8_t sizeBits = extra == 0 ? uint8_t(size) : uint8_t(kSize1Base - 1 + extra);
  const bool extended = uint8_t(type) > kExtendedTypeBase;
  out.push_back(uint8_t((extended ? 0 : uint8_t(type) << 5) | sizeBits));
  if (extended) out.push_back(uint8_t(uint8_t(type) - kExtendedTypeBase));
  appendBigEndian(out, size - bases[extra], extra);
}

size_t mmdbStringSize(size_t length) {
  return mmdbControlSize(MmdbType::kString, uint32_t(length)) + length;
}

void appendMmdbString(Bytes& out, std::string_view utf8) {
  appendMmdbControl(out, MmdbType::kString, uint32_t(utf8.size()));
  out.insert(out.end(), utf8.begin(), utf8.end());
}

void appendMmdbUint(Bytes& out, MmdbType type, uint64_t value) {
  const unsigned width = byteCount(value);
  appendMmdbControl(out, type, width);
  appendBigEndian(out, value, width);
}

size_t mmdbPointerSize(uint64_t offset) {
  if (offset < kPointer1Base) return 2;
  if (offset < kPointer2Base) return 3;
  if (offset < kPointer3Base) return 4;
  return 5;
}

void appendMmdbPointer(Bytes& out, uint64_t offset) {
  const uint8_t pointer = uint8_t(uint8_t(MmdbType::kPointer) << 5);
  if (offset >= kPointer3Base) {
    out.push_back(uint8_t(pointer | (3 << 3)));
    appendBigEndian(out, offset, 4);
    return;
  }
  // Sizes 0 to 2: the top three bits of the value ride in the control byte.
  const uint64_t bases[] = {0, kPointer1Base, kPointer2Base};
  const unsigned size = unsigned(mmdbPointerSize(offset) - 2);
  const uint64_t value = offset - bases[size];
  const unsigned width = size + 1;
  // Offset 3000 has size 1 and value 952, which gives the bytes 28 03 B8.
  out.push_back(uint8_t(pointer | (size << 3) | (value >> (8 * width))));
  appendBigEndian(out, value, width);
}

uint32_t mmdbRecordSizeFor(uint64_t largestRecord) {
  for (uint32_t bits : kMmdbRecordSizes) {
    // The limit is exclusive: 2^24 itself no longer fits 24 bits.
    if (largestRecord < (uint64_t(1) << bits)) return bits;
  }
  return 0;
}

void putMmdbRecord(uint8_t* node, uint32_t recordSize, MmdbSide side, uint32_t value) {
  const bool right = side == MmdbSide::kRight;
  switch (recordSize) {
    case 24:
      putBigEndian(node + (right ? 3 : 0), value, 3);
      return;
    case 28: {
      putBigEndian(node + (right ? 4 : 0), value & 0xFFFFFF, 3);
      const uint8_t high = uint8_t(value >> 24);
      // Byte 3 is shared: the left record's top four bits take its upper half, the right's its
      // lower. The other half is kept, so the sides may be written in either order. The value must
      // fit 28 bits.
      node[3] = right ? uint8_t((node[3] & 0xF0) | high) : uint8_t((node[3] & 0x0F) | (high << 4));
      return;
    }
    default:
      putBigEndian(node + (right ? 4 : 0), value, 4);
      return;
  }
}

}  // namespace gazet
