/*
 * Builds gazet images in memory from a record area and two index lists that pair a start address
 * with a record's area offset. Records are appended first, their offsets go to span() or detail(),
 * and plain() then lays out, encodes and seals the file, which packed() compresses. place() reuses
 * earlier texts through texts_, while lastTexts_ holds the offsets of the inline texts of the
 * latest record only. The free functions turn finished files into packed or deliberately damaged
 * ones and seal them again.
 */
#include "tests/kit/gazet_image_builder.h"

#include "gazetfmt/packed_block.h"
#include "gazetfmt/record_appender.h"

namespace gazet {

// Texts stored here do not enter texts_, so a later place() does not find them.
uint32_t GazetImageBuilder::record(uint8_t kind, uint8_t spanFlag, uint32_t length,
                                   const std::vector<Part>& body) {
  RecordAppender out(area_, 0, spanFlag, length);
  lastTexts_.clear();
  for (const Part& p : body) {
    if (p.isRef) {
      out.reference(p.ref);
    } else {
      lastTexts_.push_back(out.inlineText(p.text));
    }
  }
  out.finish(kind);
  return out.offset();
}

uint32_t GazetImageBuilder::place(uint8_t spanFlag, uint32_t length, std::string_view country,
                                  std::string_view area) {
  RecordAppender out(area_, 0, spanFlag, length);
  lastTexts_.clear();
  // As the writer does: a text seen before is a reference, even to the
  // country text stored just before in this same record.
  auto placeText = [&](std::string_view t) {
    if (t.empty()) return TextForm::kEmpty;
    auto seen = texts_.find(std::string(t));
    if (seen != texts_.end()) {
      out.reference(seen->second);
      return TextForm::kRef;
    }
    const uint32_t at = out.inlineText(t);
    texts_.emplace(std::string(t), at);
    lastTexts_.push_back(at);
    return TextForm::kInline;
  };
  // Placed before the kindFor() call, whose arguments would have no fixed order, so that the
  // country precedes the area.
  const TextForm c = placeText(country);
  out.finish(kindFor(c, placeText(area)));
  return out.offset();
}

GazetImageBuilder& GazetImageBuilder::span(uint32_t start, uint32_t areaOffset) {
  spans_.push_back(IndexEntry{start, areaOffset});
  return *this;
}

GazetImageBuilder& GazetImageBuilder::detail(uint32_t start, uint32_t areaOffset) {
  details_.push_back(IndexEntry{start, areaOffset});
  return *this;
}

GazetImageBuilder& GazetImageBuilder::addSpan(uint32_t start, uint32_t end, std::string_view country,
                                              std::string_view area, uint8_t spanFlag) {
  // The length is end minus start: 200 to 299 gives 99, and a single address gives 0.
  return span(start, place(spanFlag, end - start, country, area));
}

GazetImageBuilder& GazetImageBuilder::addDetail(uint32_t start, uint32_t end,
                                                std::string_view country, std::string_view area) {
  return detail(start, place(0, end - start, country, area));
}

Bytes GazetImageBuilder::payload() const {
  Bytes out = area_;
  for (const std::vector<IndexEntry>* index : {&spans_, &details_}) {
    for (const IndexEntry& e : *index) {
      // resize() may move the buffer, so the write position is kept as an index and data() is
      // called afterwards.
      size_t at = out.size();
      out.resize(at + kIndexEntrySize);
      e.encodeTo(out.data() + at);
    }
  }
  return out;
}

GazetHeader GazetImageBuilder::layoutHeader() const {
  GazetHeader h = header_;
  const uint32_t r = uint32_t(area_.size());
  h.recordAreaOffset = kRecordAreaOffset;
  h.packedFlag = 0;
  h.packedOffset = h.packedLength = h.unpackedLength = 0;
  h.spanIndexOffset = kRecordAreaOffset + r;
  // The index of the last entry, not a count: 3 spans give 2, and an empty list wraps to
  // 0xFFFFFFFF.
  h.spanIndexLast = uint32_t(spans_.size() - 1);
  h.detailIndexOffset = h.spanIndexOffset + uint32_t(kIndexEntrySize * spans_.size());
  h.detailIndexLast = uint32_t(details_.size() - 1);
  return h;
}

Bytes GazetImageBuilder::plain() const {
  Bytes body = payload();
  Bytes file(kGazetHeaderSize);
  layoutHeader().encodeTo(file.data());
  file.insert(file.end(), body.begin(), body.end());
  sealImage(&file);
  return file;
}

Bytes GazetImageBuilder::packed() const { return packPlainFile(ByteSpan(plain())); }

// Resealing makes the checksum match the changed byte, so that a reader's later checks meet it.
// `at` must be inside the file, as operator[] does not check.
Bytes withSealedByte(Bytes file, size_t at, uint8_t value) {
  file[at] = value;
  sealChecksum(&file);
  return file;
}

Bytes withShortStream(Bytes packed, size_t cut) {
  packed.resize(packed.size() - cut);
  GazetHeader h;
  GazetHeader::decodeFrom(ByteSpan(packed.data(), kGazetHeaderSize), &h);
  // packedLength shrinks with the file, say from 500 to 490 for a cut of 10, so the two still
  // agree and only the compressed stream is incomplete.
  h.packedLength -= uint32_t(cut);
  h.encodeTo(packed.data());
  sealChecksum(&packed);
  return packed;
}

void sealChecksum(Bytes* file) { sealImage(file); }

Bytes packPlainFile(ByteSpan plainFile) {
  GazetHeader h;
  if (!GazetHeader::decodeFrom(plainFile, &h)) return {};
  ByteSpan payload = plainFile.subspan(kGazetHeaderSize);
  Bytes block;
  if (packBlock(payload, &block) != kPackOk) return {};
  h.markPacked(uint32_t(block.size()), uint32_t(payload.size()));
  Bytes file(kGazetHeaderSize);
  h.encodeTo(file.data());
  file.insert(file.end(), block.begin(), block.end());
  sealChecksum(&file);
  return file;
}

// The details from 110 to 160 lie in the first span (100 to 199), 250 in the second and 310 in the
// third. Each covers one address except the one at 140, whose length of 1 takes in 141 as well.
GazetImageBuilder inheritingKindsBuilder() {
  using B = GazetImageBuilder;
  B b;
  uint32_t cnBeijing = b.place(1, 99, "CN", "Beijing");
  b.span(100, cnBeijing);
  b.addSpan(200, 299, "US", "");
  b.addSpan(300, 399, "JP", "Tokyo", 0);
  b.detail(110, b.record(kSpanInline, 0, 0, {B::text("Haidian")}));
  // The spans must be added before this: "Tokyo" has an offset only because the JP span stored it.
  b.detail(120, b.record(kSpanRef, 0, 0, {B::ref(b.textOffset("Tokyo"))}));
  b.detail(130, b.record(kSpanEmpty, 0, 0, {}));
  b.detail(140, b.record(kInlineSpan, 0, 1, {B::text("HK")}));
  b.detail(150, b.record(kRefSpan, 0, 0, {B::ref(b.textOffset("US"))}));
  b.detail(160, b.record(kEmptySpan, 0, 0, {}));
  // Refers to the whole CN record, although 250 lies in the US span.
  b.detail(250, b.record(kRecordRef, 0, 0, {B::ref(cnBeijing)}));
  b.addDetail(310, 310, "X", "Y");
  return b;
}

}  // namespace gazet
