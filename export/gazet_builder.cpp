#include "export/gazet_builder.h"

#include <algorithm>
#include <cstdint>

#include "common/huge_pages.h"
#include "export/record_encoder.h"
#include "export/span_finder.h"

namespace gazet {
namespace {

// The most a record takes besides its inline texts: head, a 4-byte length
// and two references.
constexpr uint64_t kMaxRecordOverhead = 1 + 4 + 2 * kAreaRefSize;

// Room for the whole plain image, so that neither encoding nor the indexes
// move it. Inline texts are bounded by the pool's bytes, since each text is
// stored once. Untouched capacity costs no memory.
uint64_t imageCapacity(const Model& model, uint64_t recordCount) {
  uint64_t bound = kGazetHeaderSize + model.texts.totalBytes +
                   recordCount * (kMaxRecordOverhead + kIndexEntrySize);
  uint64_t addressable = kGazetHeaderSize + kMaxRecordAreaSize + recordCount * kIndexEntrySize;
  return std::min(bound, addressable);
}

}  // namespace

bool encodeGazetRecords(Model& model, EncodedGazet* out) {
  const uint32_t emptyLocation = internEmptyLocation(model);
  // The pool holds each text once: a text is empty exactly when its id is this.
  const uint32_t emptyText = model.locations.entries[emptyLocation].countryId;
  const auto& records = model.ranges.records;
  const HugePageVector<Span> spans = findSpans(records);

  RecordArea& area = out->area;
  area.bytes.clear();
  // Only a hint: a bound that no size_t holds (a 32-bit build) reserves
  // nothing, and the area grows as it is written.
  const uint64_t capacity = imageCapacity(model, spans.size() + records.size());
  if (capacity <= SIZE_MAX) area.bytes.reserve(size_t(capacity));
  adviseHugePages(area.bytes.data(), area.bytes.capacity());
  area.bytes.resize(kGazetHeaderSize);
  area.base = kGazetHeaderSize;
  RecordEncoder encoder{model, area, emptyLocation};

  // Span records first, in span order; they never inherit.
  HugePageVector<EncodedRecord> spanRecords(spans.size());
  out->spanEntries.clear();
  out->spanEntries.reserve(spans.size());
  for (size_t i = 0; i < spans.size(); ++i) {
    const Span& span = spans[i];
    const LocationEntry& location = model.locations.entries[span.locationId];
    EncodedRecord& r = spanRecords[i];
    r = EncodedRecord{records[span.first].start, records[span.last].end, span.locationId,
                      location.countryId, location.areaId};
    encodeRecord(encoder, &r, 1, false, nullptr);
    out->spanEntries.push_back(IndexEntry{r.start, r.offset});
    if (!recordAreaFits(area.size())) return false;
  }

  // Then one detail record per range its span does not answer. Ranges in
  // front of the first span are held against it, since readers answer the
  // addresses below the first span's start with that span.
  out->detailEntries.clear();
  out->detailEntries.reserve(records.size());
  const size_t spanCount = spanRecords.size();
  size_t i = 0;
  for (const RangeRecord& range : records) {
    if (i < spanCount && spanRecords[i].end < range.end) ++i;
    const EncodedRecord* span = i < spanCount ? &spanRecords[i] : nullptr;
    if (span != nullptr && range.locationId == span->locationId) continue;
    const LocationEntry& location = model.locations.entries[range.locationId];
    bool inherits = span != nullptr &&
                    ((location.countryId == span->countryId && location.countryId != emptyText) ||
                     (location.areaId == span->areaId && location.areaId != emptyText));
    EncodedRecord r{range.start, range.end, range.locationId, location.countryId, location.areaId};
    encodeRecord(encoder, &r, 0, inherits, span);
    out->detailEntries.push_back(IndexEntry{r.start, r.offset});
    if (!recordAreaFits(area.size())) return false;
  }
  return true;
}

WriteOutcome buildGazetFile(Model& model, const GazetOutputSettings& settings,
                            const PackWatch& watch) {
  EncodedGazet encoded;
  if (!encodeGazetRecords(model, &encoded)) {
    return {WriteStatus::kAreaTooLarge, settings.outputPath, 0, 0};
  }
  return writeGazetFile(encoded, model.ranges.validCount, currentBuildTime(), settings, watch);
}

}  // namespace gazet
