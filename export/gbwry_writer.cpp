#include "export/gbwry_writer.h"

#include <algorithm>
#include <memory>

#include "common/coding.h"
#include "common/file_output.h"
#include "common/huge_pages.h"
#include "common/md5.h"

namespace gazet {
namespace {

// gbwry.dat, little-endian, no padding:
//   0  16  MD5 of every byte from offset 16 to the end
//  16   4  the value 1
//  20   4  N, the number of records
//  24   2  T, the number of texts
//  26      N records of 12 bytes: start u32, end u32, country u16, area u16
//          T text offsets u32, counted from the start of the text area
//          the text area: every text followed by one zero byte
constexpr size_t kDigestOffset = 0;
constexpr size_t kMarkerOffset = 16;
constexpr size_t kRecordCountOffset = 20;
constexpr size_t kTextCountOffset = 24;
constexpr size_t kHeaderSize = 26;
constexpr size_t kRecordSize = 12;
constexpr size_t kTextOffsetSize = 4;
constexpr uint32_t kMarker = 1;

// The text indexes and the text count are 16 bits wide.
constexpr size_t kMaxTexts = 65535;

uint32_t countPlacedRecords(const RangeTable& ranges) {
  uint32_t n = 0;
  for (const RangeRecord& r : ranges.records) n += hasPlace(r) ? 1u : 0u;
  return n;
}

void putRecords(const Model& model, uint8_t* dst) {
  for (const RangeRecord& r : model.ranges.records) {
    if (!hasPlace(r)) continue;  // their addresses are simply not covered
    const LocationEntry& location = model.locations.entries[r.locationId];
    putU32(dst, r.start);
    putU32(dst + 4, r.end);
    putU16(dst + 8, uint16_t(location.countryId));
    putU16(dst + 10, uint16_t(location.areaId));
    dst += kRecordSize;
  }
}

// The whole pool, also texts that only left-out records use.
void putTexts(const InternedTexts& pool, uint8_t* offsets, uint8_t* area) {
  uint32_t at = 0;
  for (const TextEntry& e : pool.entries) {
    putU32(offsets, at);
    offsets += kTextOffsetSize;
    std::copy(e.text.begin(), e.text.end(), area + at);
    at += uint32_t(e.text.size());
    area[at++] = 0;
  }
}

}  // namespace

WriteOutcome writeGbwryFile(const Model& model, const std::string& outputPath) {
  const InternedTexts& pool = model.texts;
  if (pool.entries.size() > kMaxTexts) return {WriteStatus::kTooManyTexts, outputPath, 0, 0};

  const uint32_t recordCount = countPlacedRecords(model.ranges);
  const size_t textCount = pool.entries.size();
  const size_t recordsAt = kHeaderSize;
  const size_t offsetsAt = recordsAt + kRecordSize * size_t(recordCount);
  const size_t textsAt = offsetsAt + kTextOffsetSize * textCount;
  const size_t size = textsAt + pool.totalBytes;

  // Every byte below is written, so the buffer needs no clearing first.
  std::unique_ptr<uint8_t[]> image = std::make_unique_for_overwrite<uint8_t[]>(size);
  adviseHugePages(image.get(), size);
  uint8_t* p = image.get();
  putRecords(model, p + recordsAt);
  putTexts(pool, p + offsetsAt, p + textsAt);
  putU32(p + kMarkerOffset, kMarker);
  putU32(p + kRecordCountOffset, recordCount);
  putU16(p + kTextCountOffset, uint16_t(textCount));
  if (!md5(ByteSpan(p + kMarkerOffset, size - kMarkerOffset), p + kDigestOffset)) {
    // The platform's MD5 refused: no sealed file to write.
    return {WriteStatus::kCannotCreate, outputPath, 0, 0};
  }

  return outcomeOf(outputPath, writeWholeFile(outputPath, ByteSpan(p, size)), size);
}

}  // namespace gazet
