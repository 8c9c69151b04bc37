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
  // Where each field lies in the file.
  static constexpr size_t kChecksumAt = 0;
  static constexpr size_t kVersionAt = 4;
  static constexpr size_t kBuildTimeAt = 5;
  static constexpr size_t kRecordCountAt = 9;
  static constexpr size_t kLayoutTagAt = 13;
  static constexpr size_t kRecordAreaOffsetAt = 14;
  static constexpr size_t kReserved18At = 18;
  static constexpr size_t kReserved19At = 19;
  static constexpr size_t kReserved23At = 23;
  static constexpr size_t kReserved24At = 24;
  static constexpr size_t kPackedFlagAt = 28;
  static constexpr size_t kPackedOffsetAt = 29;
  static constexpr size_t kPackedLengthAt = 33;
  static constexpr size_t kUnpackedLengthAt = 37;
  static constexpr size_t kSpanIndexOffsetAt = 41;
  static constexpr size_t kSpanIndexLastAt = 45;
  static constexpr size_t kDetailIndexOffsetAt = 49;
  static constexpr size_t kDetailIndexLastAt = 53;
  // The checksum covers the file from here to its end.
  static constexpr size_t kSealedFrom = kVersionAt;
  // The flag and the three packed fields, the header bytes in which a packed
  // file differs from the plain one (besides checksum and build time).
  static constexpr size_t kPackedFieldsFrom = kPackedFlagAt;
  static constexpr size_t kPackedFieldsEnd = kSpanIndexOffsetAt;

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

  bool isPacked() const { return packedFlag == 1; }
  // Sets the flag and the packed fields for a block of `blockLength` bytes
  // (its head included) right behind the header that unpacks to
  // `payloadLength` bytes.
  void markPacked(uint32_t blockLength, uint32_t payloadLength);

  void encodeTo(uint8_t* dst) const;  // writes kGazetHeaderSize bytes
  // False when fewer than kGazetHeaderSize bytes are given.
  static bool decodeFrom(ByteSpan bytes, GazetHeader* out);
};

// The checksum that `file` (header in front, as stored) should carry.
uint32_t imageChecksum(ByteSpan file);
// Stores imageChecksum at the front of a file already complete behind it;
// a file with no room for the checksum is left alone.
void sealImage(uint8_t* file, size_t size);
inline void sealImage(Bytes* file) { sealImage(file->data(), file->size()); }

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
  static constexpr size_t kStartAt = 0;
  static constexpr size_t kAreaOffsetAt = 4;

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

// Bytes of a reference in a body: a u24 area offset.
constexpr size_t kAreaRefSize = 3;

// A complete record carries or points to both of its texts itself.
inline bool isCompleteKind(uint8_t kind) { return kind <= 8 && kind != kRecordRef; }

// How one text of a kind is stored.
enum class TextForm : uint8_t { kEmpty, kInline, kRef, kSpan, kUnknown };
struct KindLayout {
  TextForm country;
  TextForm area;
};
// What each kind's body holds, by kind (kRecordRef stands for its target's
// layout). Decoding reads it forwards; encoding reads it backwards through
// kKindsByForms.
inline constexpr KindLayout kLayouts[16] = {
    {TextForm::kInline, TextForm::kInline}, {TextForm::kRef, TextForm::kInline},
    {TextForm::kInline, TextForm::kRef},    {TextForm::kRef, TextForm::kRef},
    {TextForm::kEmpty, TextForm::kEmpty},   {TextForm::kInline, TextForm::kEmpty},
    {TextForm::kRef, TextForm::kEmpty},     {TextForm::kEmpty, TextForm::kInline},
    {TextForm::kEmpty, TextForm::kRef},     {TextForm::kUnknown, TextForm::kEmpty},
    {TextForm::kSpan, TextForm::kInline},   {TextForm::kSpan, TextForm::kRef},
    {TextForm::kSpan, TextForm::kEmpty},    {TextForm::kInline, TextForm::kSpan},
    {TextForm::kRef, TextForm::kSpan},      {TextForm::kEmpty, TextForm::kSpan},
};
inline KindLayout kindLayout(uint8_t kind) { return kLayouts[kind & 0x0F]; }

// No kind stores that pair of text forms.
constexpr uint8_t kNoKind = 0xFF;

// The kind table read backwards, by country form and area form (made from
// kLayouts in gazet_format.cpp).
struct KindsByForms {
  static constexpr size_t kFormCount = size_t(TextForm::kUnknown) + 1;
  uint8_t kind[kFormCount][kFormCount];
};
extern const KindsByForms kKindsByForms;

// The kind whose layout stores the country and the area text in these
// forms: kSpan for the text a record inherits from its span (kinds 10 to
// 15), both kEmpty for the unknown location (kind 9). kNoKind for a pair
// that no kind stores. Never kRecordRef, which stores no text itself.
// Inline: the encoder asks once per record.
inline uint8_t kindFor(TextForm country, TextForm area) {
  return kKindsByForms.kind[size_t(country)][size_t(area)];
}

struct RecordHead {
  uint8_t kind = 0;         // 0 to 15
  uint8_t spanFlag = 0;     // 1 in span records
  uint8_t lengthWidth = 0;  // bytes of the length field, 0 to 4

  uint8_t pack() const { return uint8_t(lengthWidth << 5 | spanFlag << 4 | kind); }
  // Where the body of a record with this head at `headAt` begins.
  uint64_t bodyAt(uint64_t headAt) const { return headAt + 1 + lengthWidth; }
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
struct DecodedText {
  TextForm form = TextForm::kEmpty;
  uint32_t areaOffset = 0;  // first byte of the text (kInline, kRef)
  uint32_t length = 0;      // its bytes before the NUL, measured by the check (kInline, kRef)
};

// The texts of a record, and the kind that lays them out (for kind 4 its
// target's).
struct RecordTexts {
  uint8_t kind = 0;
  DecodedText country;
  DecodedText area;
};

struct DecodedRecord : RecordTexts {
  RecordHead head;          // the record's own head
  uint32_t length = 0;      // end - start
};

// Decodes the record whose head is at `offset` of the record area, checking
// that every byte it reads lies inside the area, that lengthWidth is at most
// 4, that a kind-4 target is an earlier complete record, and that every text
// it names is terminated inside the area. False when any check fails.
bool decodeRecord(ByteSpan recordArea, uint32_t offset, DecodedRecord* out);

// The text at an area offset (no terminator), for a record already checked.
std::string_view textAt(ByteSpan recordArea, uint32_t areaOffset);

}  // namespace gazet
