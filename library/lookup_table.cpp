#include "library/lookup_table.h"

#include <algorithm>
#include <cstdint>

namespace gazet {

std::vector<Interval> listIntervals(const LookupTable& t) {
  std::vector<Interval> out;
  out.reserve(t.intervalCount());
  for (size_t q = 0; q < kPrefixCount; ++q) {
    for (uint32_t i = t.prefixFirst[q]; i < t.prefixFirst[q + 1]; ++i) {
      out.push_back(Interval{uint32_t(q) << kLowBits | t.lowStarts[i], t.answers[i]});
    }
  }
  return out;
}

void findIntervals(const LookupTable& t, const uint32_t* addresses, size_t count,
                   uint32_t* positions) {
  // 32 lookups side by side: the reads of their ranges overlap, then those
  // of their answers; their state stays in the first level cache.
  constexpr size_t kGroup = 32;
  const uint16_t* starts = t.lowStarts.data();
  const LookupAnswer* answers = t.answers.data();
  for (size_t done = 0; done < count; done += kGroup) {
    const size_t g = std::min(kGroup, count - done);
    const uint32_t* a = addresses + done;
    StartRange ranges[kGroup];
    for (size_t k = 0; k < g; ++k) {
      ranges[k] = searchRange(t, a[k]);
      __builtin_prefetch(starts + ranges[k].first);
    }
    for (size_t k = 0; k < g; ++k) {
      const uint32_t i = searchStarts(t, ranges[k], a[k]);
      positions[done + k] = i;
      // The caller reads the answer, the next start and the prefix's
      // entries (for the interval's bounds) next: start their fetches with
      // the others.
      __builtin_prefetch(answers + i);
      __builtin_prefetch(starts + i + 1);
      __builtin_prefetch(t.prefixFirst.data() + (a[k] >> kLowBits));
      __builtin_prefetch(t.prefixNeighbours.data() + (a[k] >> kLowBits));
    }
  }
}

}  // namespace gazet
