#include "export/gazet6_writer.h"

#include <cstring>
#include <vector>

#include "common/file_output.h"
#include "export/span_finder.h"
#include "gazetfmt/gazet6_format.h"
#include "gazetfmt/gazet6_record_appender.h"
#include "gazetfmt/packed_block.h"

namespace gazet {
namespace {

constexpr uint32_t kUnplaced = UINT32_MAX;

// One record of the area as the encoder sees it.
struct Record6 {
  Address6 start, end;
  uint32_t locationId = 0;
  uint32_t countryId = 0, areaId = 0;
  uint32_t offset = 0;  // area offset of its head, once encoded
};

// Encodes records into the area behind the header's room, keeping the
// placement state of the model's texts and locations: a text is stored
// inline at its first use and referenced after; a location once stored as
// a complete record is a kind-4 reference after. The rules are those of
// gazet.dat's encoder (export/record_encoder.cpp).
class Record6Encoder {
 public:
  Record6Encoder(const Model6& model, Bytes& image)
      : model_(model), image_(image), textAt_(model.texts.entries.size(), kUnplaced),
        locationAt_(model.locations.entries.size(), kUnplaced),
        locationInherits_(model.locations.entries.size(), 0) {}

  bool isEmptyText(uint32_t id) const { return model_.texts.entries[id].text.empty(); }
  bool isEmptyLocation(uint32_t id) const {
    const LocationEntry& e = model_.locations.entries[id];
    return isEmptyText(e.countryId) && isEmptyText(e.areaId);
  }

  // Appends the record; `inherits` with `span` the span record that covers it.
  void encode(Record6* r, uint8_t spanFlag, bool inherits, const Record6* span) {
    Record6Appender<Bytes> out(image_, kGazet6HeaderSize, spanFlag, r->start, r->end);
    r->offset = out.offset();
    uint8_t kind = kUnknown;
    if (!isEmptyLocation(r->locationId)) {
      uint32_t& at = locationAt_[r->locationId];
      if (at != kUnplaced && locationInherits_[r->locationId] == 0) {
        kind = kRecordRef;
        out.reference(at);
      } else {
        at = r->offset;
        locationInherits_[r->locationId] = inherits ? 1 : 0;
        if (inherits && r->countryId == span->countryId) {
          kind = kindFor(TextForm::kSpan, place(out, r->areaId));
        } else if (inherits) {
          kind = kindFor(place(out, r->countryId), TextForm::kSpan);
        } else {
          const TextForm country = place(out, r->countryId);
          kind = kindFor(country, place(out, r->areaId));
        }
      }
    }
    out.finish(kind);
  }

 private:
  TextForm place(Record6Appender<Bytes>& out, uint32_t textId) {
    const std::string_view text = model_.texts.entries[textId].text;
    if (text.empty()) return TextForm::kEmpty;
    uint32_t& at = textAt_[textId];
    if (at == kUnplaced) {
      at = out.inlineText(text);
      return TextForm::kInline;
    }
    out.reference(at);
    return TextForm::kRef;
  }

  const Model6& model_;
  Bytes& image_;
  std::vector<uint32_t> textAt_;      // area offset of each text's inline copy
  std::vector<uint32_t> locationAt_;  // head of each location's latest full record
  std::vector<uint8_t> locationInherits_;  // that record takes a text from its span
};

Record6 recordOf(const Model6& model, Address6 start, Address6 end, uint32_t locationId) {
  const LocationEntry& e = model.locations.entries[locationId];
  return Record6{start, end, locationId, e.countryId, e.areaId, 0};
}

void appendIndex(Bytes& image, const std::vector<uint32_t>& entries) {
  for (const uint32_t areaOffset : entries) appendU32(image, areaOffset);
}

}  // namespace

Gazet6Status assembleGazet6Image(const Model6& model, bool useLzma, uint32_t buildTime,
                                 const PackProgress& progress, Bytes* image, Gazet6Outcome* outcome) {
  const auto& ranges = model.ranges.records;
  const HugePageVector<Span> spans = findSpans(std::span<const RangeRecord6>(ranges.data(), ranges.size()));
  image->assign(kGazet6HeaderSize, 0);
  Record6Encoder encoder(model, *image);

  // Span records first, in span order; they never inherit.
  std::vector<Record6> spanRecords;
  spanRecords.reserve(spans.size());
  std::vector<uint32_t> spanEntries, detailEntries;  // area offsets
  spanEntries.reserve(spans.size());
  for (const Span& span : spans) {
    Record6 r = recordOf(model, ranges[span.first].start, ranges[span.last].end, span.locationId);
    encoder.encode(&r, 1, false, nullptr);
    spanRecords.push_back(r);
    spanEntries.push_back(r.offset);
  }
  // Then one detail record per range its span does not answer; ranges in
  // front of the first span are held against it, which readers also let
  // answer the addresses below its start.
  size_t i = 0;
  for (const RangeRecord6& range : ranges) {
    if (i < spanRecords.size() && spanRecords[i].end < range.end) ++i;
    const Record6* span = i < spanRecords.size() ? &spanRecords[i] : nullptr;
    if (span != nullptr && range.locationId == span->locationId) continue;
    Record6 r = recordOf(model, range.start, range.end, range.locationId);
    const bool inherits = span != nullptr && ((r.countryId == span->countryId && !encoder.isEmptyText(r.countryId)) ||
                                              (r.areaId == span->areaId && !encoder.isEmptyText(r.areaId)));
    encoder.encode(&r, 0, inherits, span);
    detailEntries.push_back(r.offset);
    if (image->size() >= kMaxGazet6ImageSize) break;
  }

  Gazet6Header header;
  header.buildTime = buildTime;
  header.recordCount = model.ranges.validCount;
  const uint64_t spanIndexAt = image->size();
  const uint64_t detailIndexAt = spanIndexAt + spanEntries.size() * kIndex6EntrySize;
  const uint64_t plainSize = detailIndexAt + detailEntries.size() * kIndex6EntrySize;
  if (plainSize >= kMaxGazet6ImageSize) {
    image->clear();
    return Gazet6Status::kTooLarge;
  }
  header.spanIndexOffset = uint32_t(spanIndexAt);
  header.spanCount = uint32_t(spanEntries.size());
  header.detailIndexOffset = uint32_t(detailIndexAt);
  header.detailCount = uint32_t(detailEntries.size());
  appendIndex(*image, spanEntries);
  appendIndex(*image, detailEntries);
  outcome->plainSize = plainSize;

  if (useLzma) {
    const ByteSpan payload = ByteSpan(*image).subspan(kGazet6HeaderSize);
    Bytes block;
    outcome->packCode = packBlock(payload, &block, progress);
    if (outcome->packCode == kPackOk && block.size() < payload.size()) {
      header.packedFlag = 1;
      header.packedLength = uint32_t(block.size());
      header.unpackedLength = uint32_t(payload.size());
      image->resize(kGazet6HeaderSize + block.size());
      std::memcpy(image->data() + kGazet6HeaderSize, block.data(), block.size());
      outcome->packed = true;
    }
  }
  header.encodeTo(image->data());
  sealImage(image);
  outcome->fileSize = image->size();
  return Gazet6Status::kWritten;
}

Gazet6Outcome writeGazet6File(const Model6& model, const Gazet6Settings& settings,
                              const PackProgress& progress) {
  Gazet6Outcome outcome;
  Bytes image;
  outcome.status = assembleGazet6Image(model, settings.useLzma, settings.buildTime, progress, &image, &outcome);
  if (outcome.status != Gazet6Status::kWritten) return outcome;
  const OutputResult written = writeWholeFile(settings.outputPath, ByteSpan(image));
  outcome.error = written.error;
  if (written.status == OutputStatus::kCannotCreate) outcome.status = Gazet6Status::kCannotCreate;
  if (written.status == OutputStatus::kCannotWrite) outcome.status = Gazet6Status::kCannotWrite;
  return outcome;
}

}  // namespace gazet
