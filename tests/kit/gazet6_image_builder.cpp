/*
 * Assembles a gazet6 image in memory from a growing record area and two lists of area offsets, one
 * per index. Records go in first, because the offsets that record() and place() return are what
 * span() and detail() list. payload() joins the three parts, plain() puts a computed header before
 * them and seals the file, and packed() compresses that result. place() shares texts between
 * records through texts_, which record() neither reads nor fills.
 */
#include "tests/kit/gazet6_image_builder.h"

#include "gazetfmt/gazet6_record_appender.h"
#include "gazetfmt/packed_block.h"

namespace gazet {

uint32_t Gazet6ImageBuilder::record(uint8_t kind, uint8_t spanFlag, Address6 start, Address6 end,
                                    const std::vector<Part>& body) {
  Record6Appender out(area_, 0, spanFlag, start, end);
  for (const Part& p : body) {
    if (p.isRef) {
      out.reference(p.ref);
    } else {
      out.inlineText(p.text);
    }
  }
  out.finish(kind);
  return out.offset();
}

uint32_t Gazet6ImageBuilder::place(uint8_t spanFlag, Address6 start, Address6 end,
                                   std::string_view country, std::string_view area) {
  Record6Appender out(area_, 0, spanFlag, start, end);
  auto placeText = [&](std::string_view t) {
    if (t.empty()) return TextForm::kEmpty;
    auto seen = texts_.find(std::string(t));
    if (seen != texts_.end()) {
      out.reference(seen->second);
      return TextForm::kRef;
    }
    // The offset from inlineText() is kept for later uses: with "CN" as both country and area, the
    // country is inline and the area a reference to it.
    texts_.emplace(std::string(t), out.inlineText(t));
    return TextForm::kInline;
  };
  // The country needs a statement of its own: C++ leaves the order of call arguments open, and the
  // country must enter the body before the area.
  const TextForm c = placeText(country);
  out.finish(kindFor(c, placeText(area)));
  return out.offset();
}

Gazet6ImageBuilder& Gazet6ImageBuilder::span(uint32_t areaOffset) {
  spans_.push_back(areaOffset);
  return *this;
}

Gazet6ImageBuilder& Gazet6ImageBuilder::detail(uint32_t areaOffset) {
  details_.push_back(areaOffset);
  return *this;
}

Gazet6ImageBuilder& Gazet6ImageBuilder::addSpan(Address6 start, Address6 end, std::string_view country,
                                                std::string_view area, uint8_t spanFlag) {
  return span(place(spanFlag, start, end, country, area));
}

Gazet6ImageBuilder& Gazet6ImageBuilder::addDetail(Address6 start, Address6 end, std::string_view country,
                                                  std::string_view area) {
  return detail(place(0, start, end, country, area));
}

Bytes Gazet6ImageBuilder::payload() const {
  Bytes out = area_;
  // plain() computes the index offsets for this order, spans before details.
  for (const std::vector<uint32_t>* index : {&spans_, &details_}) {
    for (const uint32_t areaOffset : *index) appendU32(out, areaOffset);
  }
  return out;
}

Bytes Gazet6ImageBuilder::plain() const {
  Gazet6Header h = header_;
  const uint32_t r = uint32_t(area_.size());
  h.recordAreaOffset = kGazet6HeaderSize;
  h.packedFlag = 0;
  h.packedLength = h.unpackedLength = 0;
  // With 100 bytes of records and 3 spans, the span index starts at the header size plus 100 and
  // the detail index three entries after that.
  h.spanIndexOffset = uint32_t(kGazet6HeaderSize) + r;
  h.spanCount = uint32_t(spans_.size());
  h.detailIndexOffset = h.spanIndexOffset + uint32_t(kIndex6EntrySize * spans_.size());
  h.detailCount = uint32_t(details_.size());
  Bytes file(kGazet6HeaderSize);
  h.encodeTo(file.data());
  const Bytes body = payload();
  file.insert(file.end(), body.begin(), body.end());
  sealImage(&file);
  return file;
}

Bytes Gazet6ImageBuilder::packed() const { return packPlain6File(ByteSpan(plain())); }

Gazet6KindsFixture gazet6KindsFixture() {
  using B = Gazet6ImageBuilder;
  Gazet6KindsFixture f;
  B& b = f.builder;
  // The three spans follow each other without a gap, and the details below all lie in the second,
  // 2001:db8::/32.
  f.cnBj = b.place(1, a6(0), a6(0x2001, 0xdb7, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff), "CN", "BJ");
  b.span(f.cnBj);
  b.addSpan(a6(0x2001, 0xdb8), a6(0x2001, 0xdb8, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff), "US", "");
  b.addSpan(a6(0x2001, 0xdb9), kTopAddress6, "JP", "BJ");
  f.inheriting = b.record(kSpanInline, 0, a6(0x2001, 0xdb8, 1), a6(0x2001, 0xdb8, 1, 0xffff), {B::text("NY")});
  b.detail(f.inheriting);
  // This reference is the offset of the whole CN record, not of a text.
  f.ref = b.record(kRecordRef, 0, a6(0x2001, 0xdb8, 2), a6(0x2001, 0xdb8, 2, 0, 0, 0, 0, 5), {B::ref(f.cnBj)});
  b.detail(f.ref);
  f.single = b.place(0, a6(0x2001, 0xdb8, 3, 0, 0, 0, 0, 1), a6(0x2001, 0xdb8, 3, 0, 0, 0, 0, 1), "DE", "BJ");
  b.detail(f.single);
  // plain() copies this count from the header instead of computing it: three spans and three
  // details make 6.
  b.header().recordCount = 6;
  return f;
}

Bytes packPlain6File(ByteSpan plainFile) {
  Gazet6Header h;
  if (!Gazet6Header::decodeFrom(plainFile, &h)) return {};
  const ByteSpan payload = plainFile.subspan(kGazet6HeaderSize);
  Bytes block;
  if (packBlock(payload, &block) != kPackOk) return {};
  h.packedFlag = 1;
  h.packedLength = uint32_t(block.size());
  h.unpackedLength = uint32_t(payload.size());
  Bytes file(kGazet6HeaderSize);
  h.encodeTo(file.data());
  file.insert(file.end(), block.begin(), block.end());
  sealImage(&file);
  return file;
}

}  // namespace gazet
