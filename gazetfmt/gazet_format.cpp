#include "gazetfmt/gazet_format.h"

#include "gazetfmt/record_decoder.h"

namespace gazet {

void GazetHeader::encodeTo(uint8_t* dst) const {
  putU32(dst + 0, checksum);
  putU8(dst + 4, version);
  putU32(dst + 5, buildTime);
  putU32(dst + 9, recordCount);
  putU8(dst + 13, layoutTag);
  putU32(dst + 14, recordAreaOffset);
  putU8(dst + 18, reserved18);
  putU32(dst + 19, reserved19);
  putU8(dst + 23, reserved23);
  putU32(dst + 24, reserved24);
  putU8(dst + 28, packedFlag);
  putU32(dst + 29, packedOffset);
  putU32(dst + 33, packedLength);
  putU32(dst + 37, unpackedLength);
  putU32(dst + 41, spanIndexOffset);
  putU32(dst + 45, spanIndexLast);
  putU32(dst + 49, detailIndexOffset);
  putU32(dst + 53, detailIndexLast);
}

bool GazetHeader::decodeFrom(ByteSpan bytes, GazetHeader* out) {
  if (bytes.size() < kGazetHeaderSize) return false;
  const uint8_t* p = bytes.data();
  out->checksum = getU32(p + 0);
  out->version = p[4];
  out->buildTime = getU32(p + 5);
  out->recordCount = getU32(p + 9);
  out->layoutTag = p[13];
  out->recordAreaOffset = getU32(p + 14);
  out->reserved18 = p[18];
  out->reserved19 = getU32(p + 19);
  out->reserved23 = p[23];
  out->reserved24 = getU32(p + 24);
  out->packedFlag = p[28];
  out->packedOffset = getU32(p + 29);
  out->packedLength = getU32(p + 33);
  out->unpackedLength = getU32(p + 37);
  out->spanIndexOffset = getU32(p + 41);
  out->spanIndexLast = getU32(p + 45);
  out->detailIndexOffset = getU32(p + 49);
  out->detailIndexLast = getU32(p + 53);
  return true;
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
  putU32(dst, start);
  putU24(dst + 4, areaOffset);
}

IndexEntry IndexEntry::decodeFrom(const uint8_t* src) {
  return IndexEntry{getU32(src), getU24(src + 4)};
}

bool decodeRecord(ByteSpan area, uint32_t offset, DecodedRecord* out) {
  return decodeRecordInline(area, offset, out);
}

std::string_view textAt(ByteSpan area, uint32_t areaOffset) {
  const char* p = reinterpret_cast<const char*>(area.data() + areaOffset);
  return std::string_view(p);
}

}  // namespace gazet
