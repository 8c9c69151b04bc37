// The bytes of gazet6.dat, the IPv6 ranges of a conversion. The writer and
// the lookup library both go through these types; nothing else touches
// those bytes. The same ideas as gazet.dat (gazet_format.h): spans of one
// dominant place, every text stored inline once and referenced after, the
// same sixteen record kinds, a CRC-32 seal and the same packed block; with
// 128-bit starts and lengths in fields made for IPv6 ranges, and 32-bit
// offsets.
//
// Plain file:  header (47) | record area (R) | span index (4 x S) | detail index (4 x D)
// Packed file: header (47) | 5 LZMA property bytes | u64 payload length | raw LZMA1 stream
// Every offset in the header counts in the plain image; the packed block
// unpacks to the payload, which sits right behind the header.
//
// Byte 4, where gazet.dat keeps its version 3, holds 6: a reader of
// gazet.dat whose seal check passes then refuses the file as a version it
// does not know, and never reads it as IPv4 data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/address6.h"
#include "common/coding.h"
#include "common/compiler.h"
#include "gazetfmt/gazet_format.h"

namespace gazet {

constexpr size_t kGazet6HeaderSize = 47;
// Where gazet.dat has its version.
constexpr uint8_t kGazet6FamilyByte = 6;
constexpr uint8_t kGazet6Mark[4] = {'G', 'Z', 'v', '6'};
constexpr uint8_t kGazet6Version = 1;
// Area offsets, references and counts are 32-bit: the plain image must
// stay below this.
constexpr uint64_t kMaxGazet6ImageSize = uint64_t(1) << 32;

struct Gazet6Header {
  static constexpr size_t kChecksumAt = 0;
  static constexpr size_t kFamilyAt = 4;
  static constexpr size_t kMarkAt = 5;
  static constexpr size_t kVersionAt = 9;
  static constexpr size_t kBuildTimeAt = 10;
  static constexpr size_t kRecordCountAt = 14;
  static constexpr size_t kPackedFlagAt = 18;
  static constexpr size_t kPackedLengthAt = 19;
  static constexpr size_t kUnpackedLengthAt = 23;
  static constexpr size_t kRecordAreaOffsetAt = 27;
  static constexpr size_t kSpanIndexOffsetAt = 31;
  static constexpr size_t kSpanCountAt = 35;
  static constexpr size_t kDetailIndexOffsetAt = 39;
  static constexpr size_t kDetailCountAt = 43;
  // The seal covers the file from here to its end, as gazet.dat's does.
  static constexpr size_t kSealedFrom = kFamilyAt;
  static_assert(kSealedFrom == GazetHeader::kSealedFrom);

  uint32_t checksum = 0;       // crc32 of file bytes 4..end, as stored
  uint8_t version = kGazet6Version;
  uint32_t buildTime = 0;      // local time of writing (packBuildTime)
  uint32_t recordCount = 0;    // valid ranges of the conversion
  uint8_t packedFlag = 0;      // 1: the payload is LZMA-packed; 0: plain
  uint32_t packedLength = 0;   // packed: block length with its 13-byte head
  uint32_t unpackedLength = 0; // packed: payload length
  uint32_t recordAreaOffset = kGazet6HeaderSize;  // the record area runs to the span index
  uint32_t spanIndexOffset = 0;
  uint32_t spanCount = 0;
  uint32_t detailIndexOffset = 0;
  uint32_t detailCount = 0;

  bool isPacked() const { return packedFlag == 1; }
  void encodeTo(uint8_t* dst) const;  // writes kGazet6HeaderSize bytes, mark and family byte included
  // False when fewer than kGazet6HeaderSize bytes are given. The family
  // byte and the mark are not checked here (isGazet6File).
  static bool decodeFrom(ByteSpan bytes, Gazet6Header* out);
};

// The file carries the family byte and the mark of gazet6.dat (whatever
// else it holds): the bytes a reader tells the two files apart by.
bool isGazet6File(ByteSpan file);

// An index entry is the u32 area offset of its record's head; a record
// carries its own start, so that the index stays a fifth of the size
// 128-bit starts in it would take, and the entries of an index are in the
// order of their records' starts.
constexpr size_t kIndex6EntrySize = 4;

// The start field of a record, right behind its head: one byte n (0 to 16),
// then the first n bytes of the address in network order; the other bytes
// of the address are zero. Starts of real ranges end in zero bytes (a /32
// takes 5 bytes, a /64 at most 9).
constexpr size_t kMaxStart6FieldSize = 1 + 16;
// Writes the shortest start field of `start` at dst; returns its size.
size_t encodeStart6(Address6 start, uint8_t* dst);

// The address whose first n bytes (0 to 16), in network order, are at p,
// the others zero. With `sixteen` the caller has 16 bytes at p, read whole
// and masked; else only the n.
inline Address6 getStart6(const uint8_t* p, unsigned n, bool sixteen) {
  uint8_t bytes[16] = {};
  if (!sixteen) {
    std::memcpy(bytes, p, n);
    p = bytes;
  }
  // Network order is big-endian: the little-endian halves, byte-swapped.
  const uint64_t high = byteSwap64(getU64(p)), low = byteSwap64(getU64(p + 8));
  // The top b bytes of a half (b from 0 to 8).
  auto top = [](unsigned b) { return b == 0 ? 0 : ~uint64_t(0) << (64 - 8 * b); };
  return Address6{high & top(n < 8 ? n : 8), low & top(n <= 8 ? 0 : n - 8)};
}

// A 128-bit number, little-endian, low half first (the rest of a length field).
inline void putAddress6(uint8_t* dst, Address6 a) {
  putU64(dst, a.low);
  putU64(dst + 8, a.high);
}

// References in a body are u32 area offsets.
constexpr size_t kArea6RefSize = 4;

// The length field of a record: end - start of its range, a 128-bit
// number. The head's top three bits (RecordHead::lengthWidth) hold its
// code: 0 for a range of one address (no bytes); 1 to 7 for one byte
// `ones`, then kLength6RestWidths[code] bytes of `rest`, little-endian,
// the length being rest * 2^ones + 2^ones - 1. Most ranges are prefixes
// or runs of them, whose lengths end in a run of one bits: they take two
// or three bytes instead of the eight to thirteen of the plain number.
inline constexpr uint8_t kLength6RestWidths[8] = {0, 0, 1, 2, 3, 4, 8, 16};
constexpr size_t kMaxLength6FieldSize = 1 + 16;

// Writes the shortest field of `length` at dst (kMaxLength6FieldSize bytes
// of room) and returns its code; *size gets its bytes.
uint8_t encodeLength6(Address6 length, uint8_t* dst, size_t* size);
// Bytes of the field of `code` (0 to 7).
inline size_t length6FieldSize(uint8_t code) { return code == 0 ? 0 : 1 + kLength6RestWidths[code & 7]; }
// The length that the field of `code` at p holds (its bytes lie inside the
// caller's area). False when `ones` passes 128 or the value passes 128 bits.
bool decodeLength6(const uint8_t* p, uint8_t code, Address6* length);

// a + b, false when the sum passes the top address.
inline bool addAddress6(Address6 a, Address6 b, Address6* sum) {
  const uint64_t low = a.low + b.low;
  const uint64_t carry = low < a.low ? 1 : 0;
  const uint64_t high = a.high + b.high + carry;
  if (high < a.high || (carry != 0 && high == a.high)) return false;
  *sum = Address6{high, low};
  return true;
}
// a - b for a >= b.
inline Address6 subtractAddress6(Address6 a, Address6 b) {
  return Address6{a.high - b.high - (a.low < b.low ? 1 : 0), a.low - b.low};
}

// A record of gazet6.dat as decoded: the kind that lays out its texts (for
// kind 4 its target's), the texts as DecodedTexts into the record area, and
// its own head and length.
struct DecodedRecord6 : RecordTexts {
  RecordHead head;
  Address6 start;   // first address of the range
  Address6 end;     // last address, inclusive
};

// Decodes the record whose head is at `offset` of the record area,
// checking that every byte it reads lies inside the area, that its range
// ends at or below the top address, that a kind-4
// target is an earlier complete record, that every reference points
// before itself, and that every text it names is terminated inside the
// area. False when any check fails.
bool decodeRecord6(ByteSpan recordArea, uint32_t offset, DecodedRecord6* out);

}  // namespace gazet
