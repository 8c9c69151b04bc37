// A plain gazet.dat image opened for reading, and the resolution of an
// address over it: the span index gives the place of a whole span, the
// detail index the ranges inside spans whose place differs.
#pragma once

#include <cstdint>

#include "gazetfmt/gazet_format.h"

namespace gazet {

struct GazetView {
  GazetHeader header;
  ByteSpan image;       // the whole plain image, header included
  ByteSpan recordArea;  // from recordAreaOffset to the end of the image
  const uint8_t* spanIndex = nullptr;
  uint64_t spanCount = 0;
  const uint8_t* detailIndex = nullptr;
  uint64_t detailCount = 0;

  IndexEntry span(uint64_t i) const { return IndexEntry::decodeFrom(spanIndex + i * kIndexEntrySize); }
  IndexEntry detail(uint64_t i) const {
    return IndexEntry::decodeFrom(detailIndex + i * kIndexEntrySize);
  }
};

// Decodes the header of a plain image and checks that the record area and
// both indexes lie inside it. Records themselves are checked as they are
// decoded.
bool openGazetView(ByteSpan plainImage, GazetView* out);

// The answer for one address: each text is kUnknown (the reader's text for
// the unknown location), kEmpty, or an inline text at an area offset.
struct ResolvedLocation {
  DecodedText country{TextForm::kUnknown, 0};
  DecodedText area{TextForm::kEmpty, 0};
};

// Resolves an address the way every reader of the format must. False when a
// record it needs does not decode.
bool resolveAddress(const GazetView& view, uint32_t address, ResolvedLocation* out);

// A decoded index entry: the range and its texts, kinds 10 to 15 filled in
// from `inherited`.
struct ResolvedRange {
  uint32_t start = 0;
  uint64_t end = 0;  // start + length; above 2^32 - 1 only in damaged files
  uint8_t spanFlag = 0;
  ResolvedLocation texts;
};
bool resolveEntry(const GazetView& view, IndexEntry entry, const ResolvedLocation& inherited,
                  ResolvedRange* out);

}  // namespace gazet
