#include "gazetfmt/gazet_format.h"

#include <algorithm>

#include "common/crc32.h"

namespace gazet {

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

uint32_t imageChecksum(ByteSpan file) {
  return crc32(file.subspan(std::min(file.size(), GazetHeader::kSealedFrom)));
}

void sealImage(uint8_t* file, size_t size) {
  if (size < GazetHeader::kSealedFrom) return;
  putU32(file + GazetHeader::kChecksumAt, imageChecksum(ByteSpan(file, size)));
}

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

void IndexEntry::encodeTo(uint8_t* dst) const {
  putU32(dst + kStartAt, start);
  putU24(dst + kAreaOffsetAt, areaOffset);
}

IndexEntry IndexEntry::decodeFrom(const uint8_t* src) {
  return IndexEntry{getU32(src + kStartAt), getU24(src + kAreaOffsetAt)};
}

namespace {

using F = TextForm;
// What each kind's body holds, by kind. Decoding reads it forwards;
// encoding reads it backwards through kKindsByForms.
constexpr KindLayout kLayouts[16] = {
    {F::kInline, F::kInline}, {F::kRef, F::kInline},   {F::kInline, F::kRef},
    {F::kRef, F::kRef},       {F::kEmpty, F::kEmpty},  {F::kInline, F::kEmpty},
    {F::kRef, F::kEmpty},     {F::kEmpty, F::kInline}, {F::kEmpty, F::kRef},
    {F::kUnknown, F::kEmpty}, {F::kSpan, F::kInline},  {F::kSpan, F::kRef},
    {F::kSpan, F::kEmpty},    {F::kInline, F::kSpan},  {F::kRef, F::kSpan},
    {F::kEmpty, F::kSpan},
};

constexpr KindsByForms invertLayouts() {
  KindsByForms t{};
  for (auto& row : t.kind) {
    for (uint8_t& k : row) k = kNoKind;
  }
  for (uint8_t kind = 0; kind < 16; ++kind) {
    // A record reference has no layout of its own; its target's stands in.
    if (kind == kRecordRef) continue;
    t.kind[size_t(kLayouts[kind].country)][size_t(kLayouts[kind].area)] = kind;
  }
  // Two empty texts are the unknown location.
  t.kind[size_t(F::kEmpty)][size_t(F::kEmpty)] = kUnknown;
  return t;
}

}  // namespace

constexpr KindsByForms kKindsByForms = invertLayouts();

KindLayout kindLayout(uint8_t kind) { return kLayouts[kind & 0x0F]; }

namespace {

// Reads one text part of a body at *pos; moves *pos past it.
bool readTextPart(ByteSpan area, TextForm form, uint64_t* pos, TextRef* out) {
  out->form = form;
  out->areaOffset = 0;
  out->length = 0;
  if (form == TextForm::kInline) {
    size_t length = 0;
    if (!findTextEnd(area, *pos, &length)) return false;
    out->areaOffset = uint32_t(*pos);
    out->length = uint32_t(std::min<size_t>(length, UINT32_MAX));
    *pos += length + 1;
  } else if (form == TextForm::kRef) {
    uint32_t target = 0;
    if (!readU24(area, *pos, &target)) return false;
    // A reference points at an inline text stored before it: in an earlier
    // record, or earlier in the same record (a location of two equal texts).
    size_t length = 0;
    if (target >= *pos || !findTextEnd(area, target, &length)) return false;
    out->areaOffset = target;
    out->length = uint32_t(std::min<size_t>(length, UINT32_MAX));
    *pos += kAreaRefSize;
  }
  return true;
}

}  // namespace

bool decodeRecord(ByteSpan area, uint32_t offset, DecodedRecord* out) {
  uint8_t headByte = 0;
  if (!readU8(area, offset, &headByte)) return false;
  out->head = RecordHead::unpack(headByte);
  if (out->head.lengthWidth > 4) return false;
  if (!readUVar(area, uint64_t(offset) + 1, out->head.lengthWidth, &out->length)) return false;
  uint64_t body = out->head.bodyAt(offset);
  out->kind = out->head.kind;
  if (out->kind == kRecordRef) {
    uint32_t target = 0;
    if (!readU24(area, body, &target) || target >= offset) return false;
    uint8_t targetHead = 0;
    if (!readU8(area, target, &targetHead)) return false;
    RecordHead th = RecordHead::unpack(targetHead);
    if (!isCompleteKind(th.kind) || th.lengthWidth > 4) return false;
    out->kind = th.kind;
    body = th.bodyAt(target);
  }
  KindLayout layout = kindLayout(out->kind);
  uint64_t pos = body;
  return readTextPart(area, layout.country, &pos, &out->country) &&
         readTextPart(area, layout.area, &pos, &out->area);
}

std::string_view textAt(ByteSpan area, uint32_t areaOffset) {
  const char* p = reinterpret_cast<const char*>(area.data() + areaOffset);
  return std::string_view(p);
}

}  // namespace gazet
