#include "library/lookup_table.h"

#include <algorithm>
#include <cstdint>

namespace gazet {

bool IntervalArray::allocate(size_t capacity) {
  IntervalArray fresh;
  if (capacity > SIZE_MAX / sizeof(Interval)) return false;
  if (!fresh.block_.allocate(capacity * sizeof(Interval))) return false;
  swap(fresh);
  return true;
}

void IntervalArray::shrinkToFit() {
  if (size_ == capacity() || size_ == 0) return;
  // Shrinking keeps the contents; should the heap refuse, the larger block
  // simply stays.
  block_.shrinkTo(size_ * sizeof(Interval));
}

void findIntervals(const LookupTable& t, const uint32_t* addresses, size_t count,
                   uint32_t* positions) {
  // 64 searches side by side: each step's reads of a group overlap, so a
  // group pays about one memory latency per step instead of one per address
  // and step (16 measured 14.5 ns an address on the real data, 64 11.4 ns,
  // and with the answers prefetched 10.4 ns); their state (512 bytes) stays
  // in the first level cache.
  constexpr size_t kGroup = 64;
  const Interval* intervals = t.intervals.data();
  const uint32_t* floors = t.prefixFloor.data();
  for (size_t done = 0; done < count; done += kGroup) {
    const size_t g = std::min(kGroup, count - done);
    const uint32_t* a = addresses + done;
    uint32_t base[kGroup], n[kGroup];
    uint32_t widest = 1;
    for (size_t k = 0; k < g; ++k) {
      uint32_t prefix = a[k] >> (32 - kPrefixBits);
      base[k] = floors[prefix];
      n[k] = floors[prefix + 1] - base[k] + 1;
      widest = std::max(widest, n[k]);
    }
    // The halving of searchIntervals; a search that has finished (n of 1,
    // half of 0) stays where it is, so all run for the widest one's steps.
    for (; widest > 1; widest -= widest / 2) {
      for (size_t k = 0; k < g; ++k) {
        uint32_t half = n[k] / 2;
        base[k] = intervals[base[k] + half].start <= a[k] ? base[k] + half : base[k];
        n[k] -= half;
      }
    }
    for (size_t k = 0; k < g; ++k) {
      positions[done + k] = base[k];
      // The caller reads the answer and the next start (for the last
      // address) next: start their fetches with the others. (An interval
      // that is alone in its prefix was never read by the search.)
      __builtin_prefetch(&intervals[base[k]]);
      __builtin_prefetch(&intervals[base[k]] + 1);
    }
  }
}

}  // namespace gazet
