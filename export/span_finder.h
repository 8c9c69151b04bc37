// Spans: runs of consecutive ranges in which one location dominates. A span
// is stored once as a span record; the ranges inside it that share its
// location need no record of their own.
#pragma once

#include <cstdint>
#include <span>

#include "common/huge_page_allocator.h"
#include "source/model.h"
#include "source/model6.h"

namespace gazet {

// The window of ranges looked at, and how often a location must occur in
// it to dominate.
constexpr uint32_t kSpanWindow = 9;
constexpr uint32_t kSpanThreshold = 2;

struct Span {
  uint32_t locationId = 0;  // the dominant location
  uint32_t first = 0;       // position in RangeTable::records of the first range
  uint32_t last = 0;        // position of the last range, inclusive
};

// Slides a window of `window` ranges over the table. Whenever its most
// frequent location occurs at least `threshold` times, the current span is
// extended, or a new one starts right after it. Spans come out in order,
// back to back, and two neighbours never share a location. The last
// window - 1 ranges never enter the window and lie outside every span.
HugePageVector<Span> findSpans(std::span<const RangeRecord> records, uint32_t window = kSpanWindow,
                               uint32_t threshold = kSpanThreshold);
// The same over IPv6 ranges: only the locations count.
HugePageVector<Span> findSpans(std::span<const RangeRecord6> records, uint32_t window = kSpanWindow,
                               uint32_t threshold = kSpanThreshold);

}  // namespace gazet
