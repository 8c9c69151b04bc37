// How the entries that cover an address make its answer. The reference
// resolution over an image (gazet_view.cpp) and the library's table build
// both answer by these functions, each over its own form of a text: a pair
// is any type with `country` and `area`, and `fromSpan` tells of a text
// whether its record takes it from the covering span (kinds 10 to 15).
#pragma once

#include <cstdint>

namespace gazet {

// The texts of an entry: each its own, or, where its record takes the text
// from the span, the text of `covering` (what the address had without the
// entry).
template <typename Pair, typename FromSpan>
Pair pickTexts(const Pair& own, const Pair& covering, FromSpan fromSpan) {
  Pair out = own;
  if (fromSpan(own.country)) out.country = covering.country;
  if (fromSpan(own.area)) out.area = covering.area;
  return out;
}

// The detail index is consulted unless a span covers the address and its
// record's span flag is clear.
inline bool detailsApply(bool spanCovers, uint8_t spanFlag) { return !spanCovers || spanFlag != 0; }

// The answer of an address: the unknown location, refined by the texts of
// the covering span (nullptr: none), then by those of the covering detail
// (nullptr: none) where details apply.
template <typename Pair, typename FromSpan>
Pair coveringAnswer(const Pair& unknown, const Pair* span, uint8_t spanFlag, const Pair* detail,
                    FromSpan fromSpan) {
  Pair current = span != nullptr ? pickTexts(*span, unknown, fromSpan) : unknown;
  if (detail != nullptr && detailsApply(span != nullptr, spanFlag)) {
    current = pickTexts(*detail, current, fromSpan);
  }
  return current;
}

}  // namespace gazet
