#include "gazetfmt/gazet_view.h"

#include "gazetfmt/covering_answer.h"

namespace gazet {
namespace {

bool indexInside(ByteSpan image, uint32_t offset, uint64_t count) {
  return fits(image, offset, count * kIndexEntrySize);
}

bool takenFromSpan(const DecodedText& text) { return text.form == TextForm::kSpan; }

// Position of the last entry whose start is not above the address, or 0.
template <typename EntryAt>
uint64_t searchIndex(uint64_t count, uint32_t address, EntryAt entryAt) {
  uint64_t lo = 0, hi = count;
  while (lo + 1 < hi) {
    uint64_t mid = (lo + hi) / 2;
    if (address < entryAt(mid).start) hi = mid;
    else lo = mid;
  }
  return lo;
}

// The entry that covers the address by the search every reader makes: the
// last entry whose start is not above the address (else the first), when
// the address lies inside its range; with `coversBelow` the first entry also
// covers the addresses below its start. False when a record it reads does
// not decode.
template <typename EntryAt>
bool coveringEntry(const GazetView& view, uint64_t count, uint32_t address, bool coversBelow,
                   EntryAt entryAt, bool* covers, DecodedRecord* rec) {
  *covers = false;
  if (count == 0) return true;
  // Past the end of the last entry nothing covers.
  if (!decodeRecord(view.recordArea, entryAt(count - 1).areaOffset, rec)) return false;
  if (address > uint64_t(entryAt(count - 1).start) + rec->length) return true;
  const IndexEntry entry = entryAt(searchIndex(count, address, entryAt));
  if (!decodeRecord(view.recordArea, entry.areaOffset, rec)) return false;
  *covers = (coversBelow || entry.start <= address) && address <= uint64_t(entry.start) + rec->length;
  return true;
}

ResolvedLocation ownTexts(const DecodedRecord& rec) { return ResolvedLocation{rec.country, rec.area}; }

}  // namespace

bool openGazetView(ByteSpan image, GazetView* out) {
  if (!GazetHeader::decodeFrom(image, &out->header)) return false;
  const GazetHeader& h = out->header;
  out->image = image;
  if (h.recordAreaOffset > image.size()) return false;
  out->recordArea = image.subspan(h.recordAreaOffset);
  out->spanCount = indexEntryCount(h.spanIndexLast);
  out->detailCount = indexEntryCount(h.detailIndexLast);
  if (!indexInside(image, h.spanIndexOffset, out->spanCount) ||
      !indexInside(image, h.detailIndexOffset, out->detailCount)) {
    return false;
  }
  out->spanIndex = image.data() + h.spanIndexOffset;
  out->detailIndex = image.data() + h.detailIndexOffset;
  return true;
}

bool resolveEntry(const GazetView& view, IndexEntry entry, const ResolvedLocation& inherited,
                  ResolvedRange* out) {
  DecodedRecord rec;
  if (!decodeRecord(view.recordArea, entry.areaOffset, &rec)) return false;
  out->start = entry.start;
  out->end = uint64_t(entry.start) + rec.length;
  out->spanFlag = rec.head.spanFlag;
  out->texts = pickTexts(ownTexts(rec), inherited, takenFromSpan);
  return true;
}

bool resolveAddress(const GazetView& view, uint32_t address, ResolvedLocation* out) {
  bool spanCovers = false, detailCovers = false;
  DecodedRecord span, detail;
  if (!coveringEntry(view, view.spanCount, address, true, [&](uint64_t i) { return view.span(i); },
                     &spanCovers, &span)) {
    return false;
  }
  const uint8_t spanFlag = spanCovers ? span.head.spanFlag : 0;
  if (detailsApply(spanCovers, spanFlag) &&
      !coveringEntry(view, view.detailCount, address, false, [&](uint64_t i) { return view.detail(i); },
                     &detailCovers, &detail)) {
    return false;
  }
  const ResolvedLocation spanTexts = ownTexts(span), detailTexts = ownTexts(detail);
  *out = coveringAnswer(ResolvedLocation{}, spanCovers ? &spanTexts : nullptr, spanFlag,
                        detailCovers ? &detailTexts : nullptr, takenFromSpan);
  return true;
}

}  // namespace gazet
