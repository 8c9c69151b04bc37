#include "gazetfmt/gazet_view.h"

namespace gazet {
namespace {

bool indexInside(ByteSpan image, uint32_t offset, uint64_t count) {
  return fits(image, offset, count * kIndexEntrySize);
}

TextRef pick(const TextRef& own, const TextRef& inherited) {
  return own.form == TextForm::kSpan ? inherited : own;
}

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
  out->texts.country = pick(rec.country, inherited.country);
  out->texts.area = pick(rec.area, inherited.area);
  return true;
}

bool resolveAddress(const GazetView& view, uint32_t address, ResolvedLocation* out) {
  ResolvedLocation current;  // the unknown location
  bool searchDetails = true;
  ResolvedRange range;
  if (view.spanCount > 0) {
    if (!resolveEntry(view, view.span(view.spanCount - 1), current, &range)) return false;
    if (address <= range.end) {
      uint64_t lo = searchIndex(view.spanCount, address, [&](uint64_t i) { return view.span(i); });
      if (!resolveEntry(view, view.span(lo), current, &range)) return false;
      // The first span also answers for the addresses below its start.
      if (address <= range.end) {
        current = range.texts;
        searchDetails = range.spanFlag != 0;
      }
    }
  }
  if (searchDetails && view.detailCount > 0) {
    if (!resolveEntry(view, view.detail(view.detailCount - 1), current, &range)) return false;
    if (address <= range.end) {
      uint64_t lo =
          searchIndex(view.detailCount, address, [&](uint64_t i) { return view.detail(i); });
      if (!resolveEntry(view, view.detail(lo), current, &range)) return false;
      if (range.start <= address && address <= range.end) current = range.texts;
    }
  }
  *out = current;
  return true;
}

}  // namespace gazet
