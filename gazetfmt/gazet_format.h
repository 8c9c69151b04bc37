// The bytes of gazet.dat. The export writes through these types and the
// lookup library reads through them; nothing else touches those bytes.
//
// Plain file:  header (57) | record area (R) | span index (7 x S) | detail index (7 x D)
// Packed file: header (57) | 5 LZMA property bytes | u64 payload length | raw LZMA1 stream
// Every offset in the header counts in the plain image; the packed block
// unpacks to the payload, which sits at offset 57 of that image.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/coding.h"

namespace gazet {

constexpr size_t kGazetHeaderSize = 57;
constexpr uint8_t kGazetVersion = 3;
constexpr uint8_t kGazetLayoutTag = 3;
constexpr uint32_t kRecordAreaOffset = kGazetHeaderSize;
// Area offsets are 24-bit: the record area must stay below this.
constexpr uint32_t kMaxRecordAreaSize = 1u << 24;
// spanIndexLast / detailIndexLast of an empty index.
constexpr uint32_t kEmptyIndexLast = 0xFFFFFFFF;
// 5 property bytes and the 8-byte payload length in front of the stream.
constexpr size_t kPackedHeadSize = 13;

struct GazetHeader {
  uint32_t checksum = 0;          // crc32 of file bytes 4..end, as stored
  uint8_t version = kGazetVersion;
  uint32_t buildTime = 0;         // local time of writing, see packBuildTime
  uint32_t recordCount = 0;       // valid source records of the conversion
  uint8_t layoutTag = kGazetLayoutTag;
  uint32_t recordAreaOffset = kRecordAreaOffset;  // base of every area offset
  uint8_t reserved18 = 0;
  uint32_t reserved19 = 0;
  uint8_t reserved23 = 0;
  uint32_t reserved24 = 0;
  uint8_t packedFlag = 0;         // 1: the payload is LZMA-packed; else plain
  uint32_t packedOffset = 0;      // packed: file offset of the packed block (57)
  uint32_t packedLength = 0;      // packed: block length with its 13-byte head
  uint32_t unpackedLength = 0;    // packed: payload length
  uint32_t spanIndexOffset = 0;   // image offset of the span index
  uint32_t spanIndexLast = kEmptyIndexLast;    // position of its last entry
  uint32_t detailIndexOffset = 0; // image offset of the detail index
  uint32_t detailIndexLast = kEmptyIndexLast;  // position of its last entry

  void encodeTo(uint8_t* dst) const;  // writes kGazetHeaderSize bytes
  // False when fewer than kGazetHeaderSize bytes are given.
  static bool decodeFrom(ByteSpan bytes, GazetHeader* out);
};

// Number of entries of an index from its stored last position.
inline uint64_t indexEntryCount(uint32_t last) {
  return last == kEmptyIndexLast ? 0 : uint64_t(last) + 1;
}

struct BuildTime {
  int year = 2000;  // 2000 to 2127
  int month = 1;    // 1 to 12
  int day = 1;      // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;   // stored halved: odd seconds come back one lower
};
uint32_t packBuildTime(const BuildTime& t);
BuildTime unpackBuildTime(uint32_t packed);

constexpr size_t kIndexEntrySize = 7;

struct IndexEntry {
  uint32_t start = 0;       // first address of the record's range
  uint32_t areaOffset = 0;  // head byte of the record, from the record area's start

  void encodeTo(uint8_t* dst) const;
  static IndexEntry decodeFrom(const uint8_t* src);
};

// The record kinds: what the body holds for the country and the area text.
enum RecordKind : uint8_t {
  kInlineInline = 0,
  kRefInline = 1,
  kInlineRef = 2,
  kRefRef = 3,
  kRecordRef = 4,    // u24 area offset of an earlier complete record
  kInlineEmpty = 5,
  kRefEmpty = 6,
  kEmptyInline = 7,
  kEmptyRef = 8,
  kUnknown = 9,      // the location of two empty texts; no body
  kSpanInline = 10,  // country from the span, area inline
  kSpanRef = 11,     // country from the span, area ref
  kSpanEmpty = 12,   // country from the span, area empty
  kInlineSpan = 13,  // country inline, area from the span
  kRefSpan = 14,     // country ref, area from the span
  kEmptySpan = 15,   // country empty, area from the span
};

// A complete record carries or points to both of its texts itself.
inline bool isCompleteKind(uint8_t kind) { return kind <= 8 && kind != kRecordRef; }
inline bool inheritsFromSpan(uint8_t kind) { return kind >= kSpanInline; }

// How one text of a kind is stored.
enum class TextForm : uint8_t { kEmpty, kInline, kRef, kSpan, kUnknown };
struct KindLayout {
  TextForm country;
  TextForm area;
};
// Layout of kinds other than kRecordRef (which stands for its target's).
inline KindLayout kindLayout(uint8_t kind) {
  using F = TextForm;
  static constexpr KindLayout kLayouts[16] = {
      {F::kInline, F::kInline}, {F::kRef, F::kInline},   {F::kInline, F::kRef},
      {F::kRef, F::kRef},       {F::kEmpty, F::kEmpty},  {F::kInline, F::kEmpty},
      {F::kRef, F::kEmpty},     {F::kEmpty, F::kInline}, {F::kEmpty, F::kRef},
      {F::kUnknown, F::kEmpty}, {F::kSpan, F::kInline},  {F::kSpan, F::kRef},
      {F::kSpan, F::kEmpty},    {F::kInline, F::kSpan},  {F::kRef, F::kSpan},
      {F::kEmpty, F::kSpan},
  };
  return kLayouts[kind & 0x0F];
}

struct RecordHead {
  uint8_t kind = 0;         // 0 to 15
  uint8_t spanFlag = 0;     // 1 in span records
  uint8_t lengthWidth = 0;  // bytes of the length field, 0 to 4

  uint8_t pack() const { return uint8_t(lengthWidth << 5 | spanFlag << 4 | kind); }
  static RecordHead unpack(uint8_t b) {
    return RecordHead{uint8_t(b & 0x0F), uint8_t((b >> 4) & 1), uint8_t(b >> 5)};
  }
};

// The smallest width that holds end - start.
inline uint8_t lengthWidthFor(uint32_t length) {
  if (length == 0) return 0;
  if (length <= 0xFF) return 1;
  if (length <= 0xFFFF) return 2;
  if (length <= 0xFFFFFF) return 3;
  return 4;
}

// One text of a decoded record: where it lies in the record area, or that it
// is empty, inherited from the span, or the unknown location.
struct TextRef {
  TextForm form = TextForm::kEmpty;
  uint32_t areaOffset = 0;  // first byte of the text (kInline, kRef)
  uint32_t length = 0;      // its bytes before the NUL, measured by the check (kInline, kRef)
};

struct DecodedRecord {
  RecordHead head;          // the record's own head
  uint32_t length = 0;      // end - start
  uint8_t kind = 0;         // the kind that decides the texts (the target's for kind 4)
  TextRef country;
  TextRef area;
};

// Decodes the record whose head is at `offset` of the record area, checking
// that every byte it reads lies inside the area, that lengthWidth is at most
// 4, that a kind-4 target is an earlier complete record, and that every text
// it names is terminated inside the area. False when any check fails.
bool decodeRecord(ByteSpan recordArea, uint32_t offset, DecodedRecord* out);

// The text at an area offset (no terminator), for a record already checked.
std::string_view textAt(ByteSpan recordArea, uint32_t areaOffset);

}  // namespace gazet
