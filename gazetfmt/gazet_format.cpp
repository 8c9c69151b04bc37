/*
 * Turns the fixed parts of a gazet image into bytes and back: header, build time and index
 * entries, each field at its named offset. It also computes the checksum that seals a finished
 * file, and decodes single records from the record area. Record decoding first reads the frame,
 * then the body, or the target's body for a kind-4 record, with the texts measured against the
 * area's end. The kind table is inverted once so that encoders can look up a kind by its two text
 * forms.
 */
#include "gazetfmt/gazet_format.h"

#include "gazetfmt/record_decoder.h"

#include "common/crc32.h"

namespace gazet {

// These fields lie in the bytes the checksum covers, so the image has to be sealed after this
// call, not before.
void GazetHeader::markPacked(uint32_t blockLength, uint32_t payloadLength) {
  packedFlag = 1;
  packedOffset = kGazetHeaderSize;
  packedLength = blockLength;
  unpackedLength = payloadLength;
}

void GazetHeader::encodeTo(uint8_t* dst) const {
  putU32(dst + kChecksumAt, checksum);
  putU8(dst + kVersionAt, version);
  putU32(dst + kBuildTimeAt, buildTime);
  putU32(dst + kRecordCountAt, recordCount);
  putU8(dst + kLayoutTagAt, layoutTag);
  putU32(dst + kRecordAreaOffsetAt, recordAreaOffset);
  putU8(dst + kReserved18At, reserved18);
  putU32(dst + kReserved19At, reserved19);
  putU8(dst + kReserved23At, reserved23);
  putU32(dst + kReserved24At, reserved24);
  putU8(dst + kPackedFlagAt, packedFlag);
  putU32(dst + kPackedOffsetAt, packedOffset);
  putU32(dst + kPackedLengthAt, packedLength);
  putU32(dst + kUnpackedLengthAt, unpackedLength);
  putU32(dst + kSpanIndexOffsetAt, spanIndexOffset);
  putU32(dst + kSpanIndexLastAt, spanIndexLast);
  putU32(dst + kDetailIndexOffsetAt, detailIndexOffset);
  putU32(dst + kDetailIndexLastAt, detailIndexLast);
}

// Only the size is checked; version, layout tag, offsets and checksum are taken over as stored,
// for the caller to judge.
bool GazetHeader::decodeFrom(ByteSpan bytes, GazetHeader* out) {
  if (bytes.size() < kGazetHeaderSize) return false;
  const uint8_t* p = bytes.data();
  out->checksum = getU32(p + kChecksumAt);
  out->version = p[kVersionAt];
  out->buildTime = getU32(p + kBuildTimeAt);
  out->recordCount = getU32(p + kRecordCountAt);
  out->layoutTag = p[kLayoutTagAt];
  out->recordAreaOffset = getU32(p + kRecordAreaOffsetAt);
  out->reserved18 = p[kReserved18At];
  out->reserved19 = getU32(p + kReserved19At);
  out->reserved23 = p[kReserved23At];
  out->reserved24 = getU32(p + kReserved24At);
  out->packedFlag = p[kPackedFlagAt];
  out->packedOffset = getU32(p + kPackedOffsetAt);
  out->packedLength = getU32(p + kPackedLengthAt);
  out->unpackedLength = getU32(p + kUnpackedLengthAt);
  out->spanIndexOffset = getU32(p + kSpanIndexOffsetAt);
  out->spanIndexLast = getU32(p + kSpanIndexLastAt);
  out->detailIndexOffset = getU32(p + kDetailIndexOffsetAt);
  out->detailIndexLast = getU32(p + kDetailIndexLastAt);
  return true;
}

// The min keeps the start of the subspan inside a file shorter than 4 bytes, which then gives the
// checksum of no bytes.
uint32_t imageChecksum(ByteSpan file) {
  return crc32(file.subspan(std::min(file.size(), GazetHeader::kSealedFrom)));
}

// The checksum's own 4 bytes are not covered by it, so sealing an unchanged file again stores the
// same value.
void sealImage(uint8_t* file, size_t size) {
  if (size < GazetHeader::kSealedFrom) return;
  putU32(file + GazetHeader::kChecksumAt, imageChecksum(ByteSpan(file, size)));
}

// From bit 0 up: year 7 bits, month 4, day 5, hour 5, minute 6, half seconds 5. 2005-06-15
// 13:45:30 gives 5, 6, 15, 13, 45, 15, together 0x7DAD7B05. The masks wrap values out of range:
// 2128 is stored as 2000.
uint32_t packBuildTime(const BuildTime& t) {
  return uint32_t((t.year - 2000) & 0x7F) | (uint32_t(t.month & 0xF) << 7) |
         (uint32_t(t.day & 0x1F) << 11) | (uint32_t(t.hour & 0x1F) << 16) |
         (uint32_t(t.minute & 0x3F) << 21) | (uint32_t((t.second / 2) & 0x1F) << 27);
}

BuildTime unpackBuildTime(uint32_t v) {
  BuildTime t;
  t.year = 2000 + int(v & 0x7F);
  t.month = int((v >> 7) & 0xF);
  t.day = int((v >> 11) & 0x1F);
  t.hour = int((v >> 16) & 0x1F);
  t.minute = int((v >> 21) & 0x3F);
  t.second = int((v >> 27) & 0x1F) * 2;
  return t;
}

// The offset has three bytes here, hence the limit of kMaxRecordAreaSize on the record area.
void IndexEntry::encodeTo(uint8_t* dst) const {
  putU32(dst + kStartAt, start);
  putU24(dst + kAreaOffsetAt, areaOffset);
}

IndexEntry IndexEntry::decodeFrom(const uint8_t* src) {
  return IndexEntry{getU32(src + kStartAt), getU24(src + kAreaOffsetAt)};
}

namespace {

constexpr KindsByForms invertLayouts() {
  KindsByForms t{};
  for (auto& row : t.kind) {
    // Pairs that no layout fills keep this mark, which is how kindFor reports them.
    for (uint8_t& k : row) k = kNoKind;
  }
  for (uint8_t kind = 0; kind < 16; ++kind) {
    // A record reference has no layout of its own; its target's stands in.
    if (kind == kRecordRef) continue;
    // Kind 11 is (kSpan, kRef), so kind[3][2] becomes 11.
    t.kind[size_t(kLayouts[kind].country)][size_t(kLayouts[kind].area)] = kind;
  }
  // Two empty texts are the unknown location.
  t.kind[size_t(TextForm::kEmpty)][size_t(TextForm::kEmpty)] = kUnknown;
  return t;
}

}  // namespace

// The extern declaration in the header gives this constant external linkage; without it a
// constexpr would be local to this file.
constexpr KindsByForms kKindsByForms = invertLayouts();

namespace {

// The texts of a decoded record as DecodedTexts, measured in the area's bytes.
struct TextLocator {
  ByteSpan area;
  bool measure(uint64_t at, uint32_t* length) const {
    return record_decoder_detail::measureText(area.data(), area.size(), at, length);
  }
  DecodedText areaText(TextForm form, uint32_t at, uint32_t length) const { return {form, at, length}; }
  DecodedText formText(TextForm form) const { return {form, 0, 0}; }
};

}  // namespace

bool decodeRecord(ByteSpan area, uint32_t offset, DecodedRecord* out) {
  RecordFrame frame;
  if (!decodeRecordFrame(area, offset, &frame)) return false;
  // Head and length come from the record itself even for kind 4: only kind and texts are the
  // target's. After a failure further down, these fields are already overwritten.
  out->head = frame.head;
  out->length = frame.length;
  TextLocator texts{area};
  RecordTexts* own = out;
  if (frame.head.kind != kRecordRef) {
    out->kind = frame.head.kind;
    return decodeBodyWith(area, frame.head.kind, frame.body, texts, own);
  }
  // The target has to pass this check before its head byte is read below.
  uint32_t target = 0;
  if (!recordTarget(area, offset, frame, &target)) return false;
  // A kind-4 record reads as its target.
  out->kind = RecordHead::unpack(area.data()[target]).kind;
  return decodeTargetWith(area, target, texts, own);
}

// The length is found by scanning for the NUL with no regard to the area's end, so the offset must
// come from a record that decodeRecord accepted. The view points into the area's bytes and lives
// no longer than they do.
std::string_view textAt(ByteSpan area, uint32_t areaOffset) {
  const char* p = reinterpret_cast<const char*>(area.data() + areaOffset);
  return std::string_view(p);
}

}  // namespace gazet
