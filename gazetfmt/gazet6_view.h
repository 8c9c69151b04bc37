// A plain gazet6.dat image opened for reading, and the resolution of an
// address over it, as every reader of the format must answer: the span
// index gives the place of a whole span, the detail index the ranges
// inside spans whose place differs (the rule of gazet.dat, gazet_view.h).
#pragma once

#include <cstdint>

#include "gazetfmt/gazet6_format.h"
#include "gazetfmt/gazet_view.h"

namespace gazet {

struct Gazet6View {
  Gazet6Header header;
  ByteSpan image;       // the whole plain image, header included
  ByteSpan recordArea;  // from recordAreaOffset up to the span index
  const uint8_t* spanIndex = nullptr;
  const uint8_t* detailIndex = nullptr;

  uint32_t spanCount() const { return header.spanCount; }
  uint32_t detailCount() const { return header.detailCount; }
  // Area offsets of the records of the entries.
  uint32_t span(uint64_t i) const { return getU32(spanIndex + i * kIndex6EntrySize); }
  uint32_t detail(uint64_t i) const { return getU32(detailIndex + i * kIndex6EntrySize); }
};

// Decodes the header of a plain image and checks its layout: the record
// area behind the header, the span index right behind the area, the
// detail index right behind that, the image ending with it. Records are
// checked as they are decoded.
bool openGazet6View(ByteSpan plainImage, Gazet6View* out);

// The answer for one address: each text kUnknown, kEmpty or a text in the
// record area (ResolvedLocation), by binary searches over the records'
// starts (which a reader may take to ascend in each index). False when a
// record it needs does not decode.
bool resolveAddress6(const Gazet6View& view, Address6 address, ResolvedLocation* out);

}  // namespace gazet
