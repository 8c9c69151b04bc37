/*
 * Finds the texts for an IPv6 address in a plain gazet6.dat image. openGazet6View must succeed
 * first: it checks the layout and points the view into the image, whose bytes must outlive it.
 * resolveAddress6 then searches the span index, searches the detail index where details apply, and
 * lets coveringAnswer merge the texts.
 */
#include "gazetfmt/gazet6_view.h"

#include "gazetfmt/covering_answer.h"

namespace gazet {
namespace {

bool takenFromSpan(const DecodedText& text) { return text.form == TextForm::kSpan; }

// The entry that covers the address: the last one whose start is not above
// it (else the first, which with `coversBelow` also covers the addresses
// below its start), when the address is not past its end.
template <typename OffsetAt>
bool coveringEntry(const Gazet6View& view, uint64_t count, Address6 address, bool coversBelow,
                   OffsetAt offsetAt, bool* covers, DecodedRecord6* rec) {
  *covers = false;
  if (count == 0) return true;
  // Entry lo starts at or below the address, or is entry 0; entry hi, if below count, starts above
  // it. Starts 10, 20, 30 and address 25 end with lo at 1.
  uint64_t lo = 0, hi = count;
  while (lo + 1 < hi) {
    const uint64_t mid = (lo + hi) / 2;
    if (!decodeRecord6(view.recordArea, offsetAt(mid), rec)) return false;
    if (address < rec->start) hi = mid;
    else lo = mid;
  }
  // rec holds the last probe, which need not be entry lo, and with a single entry nothing was
  // probed.
  if (!decodeRecord6(view.recordArea, offsetAt(lo), rec)) return false;
  *covers = (coversBelow || rec->start <= address) && address <= rec->end;
  return true;
}

ResolvedLocation ownTexts(const DecodedRecord6& rec) { return ResolvedLocation{rec.country, rec.area}; }

}  // namespace

bool openGazet6View(ByteSpan image, Gazet6View* out) {
  if (!Gazet6Header::decodeFrom(image, &out->header)) return false;
  const Gazet6Header& h = out->header;
  const uint64_t spanEnd = uint64_t(h.spanIndexOffset) + uint64_t(h.spanCount) * kIndex6EntrySize;
  const uint64_t detailEnd = uint64_t(h.detailIndexOffset) + uint64_t(h.detailCount) * kIndex6EntrySize;
  // The indexes must adjoin and end exactly with the image. The sums are taken in 64 bits and
  // cannot wrap, so both indexes lie inside it.
  if (h.recordAreaOffset < kGazet6HeaderSize || h.recordAreaOffset > h.spanIndexOffset ||
      spanEnd != h.detailIndexOffset || detailEnd != image.size()) {
    return false;
  }
  out->image = image;
  out->recordArea = image.subspan(h.recordAreaOffset, h.spanIndexOffset - h.recordAreaOffset);
  out->spanIndex = image.data() + h.spanIndexOffset;
  out->detailIndex = image.data() + h.detailIndexOffset;
  return true;
}

bool resolveAddress6(const Gazet6View& view, Address6 address, ResolvedLocation* out) {
  bool spanCovers = false, detailCovers = false;
  DecodedRecord6 span, detail;
  if (!coveringEntry(view, view.spanCount(), address, true, [&](uint64_t i) { return view.span(i); },
                     &spanCovers, &span)) {
    return false;
  }
  const uint8_t spanFlag = spanCovers ? span.head.spanFlag : 0;
  // A covering span with a clear flag skips the detail search, so a malformed detail record cannot
  // fail that address.
  if (detailsApply(spanCovers, spanFlag) &&
      !coveringEntry(view, view.detailCount(), address, false,
                     [&](uint64_t i) { return view.detail(i); }, &detailCovers, &detail)) {
    return false;
  }
  const ResolvedLocation spanTexts = ownTexts(span), detailTexts = ownTexts(detail);
  *out = coveringAnswer(ResolvedLocation{}, spanCovers ? &spanTexts : nullptr, spanFlag,
                        detailCovers ? &detailTexts : nullptr, takenFromSpan);
  return true;
}

}  // namespace gazet
