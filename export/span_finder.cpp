#include "export/span_finder.h"

#include <vector>

namespace gazet {
namespace {

// The locations of the window, ordered by count, highest first. Ties keep a
// fixed order: a location that enters goes behind every location of count
// 1, one whose count rises goes behind those that already have the new
// count, one whose count falls goes ahead of them. The window holds at most
// `window` locations, so they sit in a small array in that order: finding
// one is a short scan that stays in the cache, and a location moves only
// across the locations of its own old count.
class WindowOrder {
 public:
  explicit WindowOrder(uint32_t window) : slots_(window) {}

  uint32_t topCount() const { return slots_[0].count; }
  uint32_t topLatest() const { return slots_[0].latest; }
  uint32_t top() const { return slots_[0].id; }

  // The window moves on by one: `leaving` goes out, then `entering` comes
  // in at `position`.
  void slide(uint32_t leaving, uint32_t entering, uint32_t position) {
    if (leaving != entering) {
      remove(leaving);
      add(entering, position);
      return;
    }
    // Its count falls and rises again: it ends up behind the others of its
    // count, with its latest occurrence the new one.
    Slot* s = slots_.data();
    uint32_t at = find(entering);
    const uint32_t count = s[at].count;
    for (; at + 1 < size_ && s[at + 1].count == count; ++at) s[at] = s[at + 1];
    s[at] = Slot{entering, count, position};
  }

  void add(uint32_t id, uint32_t position) {
    Slot* s = slots_.data();
    // Most locations that enter are not in the window: a count per bucket
    // of ids rules them out without a scan.
    uint32_t& bucket = present_[id % kBuckets];
    uint32_t k = bucket == 0 ? size_ : find(id);
    ++bucket;
    if (k == size_) {
      // Count 1 is the lowest, so the end of its group is the end of all.
      s[k] = Slot{id, 1, position};
      ++size_;
      return;
    }
    const uint32_t count = s[k].count + 1;
    // Behind those that already have the new count: ahead of the rest of its old group.
    uint32_t at = k;
    for (; at > 0 && s[at - 1].count < count; --at) s[at] = s[at - 1];
    s[at] = Slot{id, count, position};
  }

  void remove(uint32_t id) {
    Slot* s = slots_.data();
    --present_[id % kBuckets];
    uint32_t k = find(id);
    const uint32_t count = s[k].count - 1;
    const uint32_t latest = s[k].latest;
    if (count == 0) {
      for (uint32_t j = k + 1; j < size_; ++j) s[j - 1] = s[j];
      --size_;
      return;
    }
    // Ahead of those that already have the new count: behind the rest of its old group.
    uint32_t at = k;
    for (; at + 1 < size_ && s[at + 1].count > count; ++at) s[at] = s[at + 1];
    s[at] = Slot{id, count, latest};  // taking out an older occurrence leaves its latest
  }

 private:
  static constexpr uint32_t kBuckets = 64;
  struct Slot {
    uint32_t id = 0;
    uint32_t count = 0;   // occurrences in the window
    uint32_t latest = 0;  // position of the latest occurrence put in
  };

  uint32_t find(uint32_t id) const {
    uint32_t k = 0;
    while (k < size_ && slots_[k].id != id) ++k;
    return k;
  }

  std::vector<Slot> slots_;
  uint32_t size_ = 0;
  uint32_t present_[kBuckets] = {};  // occurrences in the window of the ids of each bucket
};

template <typename Record>
HugePageVector<Span> findSpansOf(std::span<const Record> records, uint32_t window, uint32_t threshold) {
  HugePageVector<Span> spans;
  const uint64_t n = records.size();
  if (window == 0 || n < window) return spans;
  // Each window position adds at most one span. Room that stays unused
  // costs address space, not memory; growing would take fresh pages again.
  spans.reserve(size_t(n - window + 1));
  WindowOrder order(window);
  for (uint32_t c = 0; uint64_t(c) + window <= n; ++c) {
    // The range leaving the window is taken out before the new one is put in.
    if (c >= window) {
      order.slide(records[c - window].locationId, records[c].locationId, c);
    } else {
      order.add(records[c].locationId, c);
    }
    if (c + 1 < window) continue;  // the window is not full yet
    if (order.topCount() < threshold) continue;
    const uint32_t top = order.top();
    const uint32_t latest = order.topLatest();
    uint32_t s = c + 1 - window;  // the window's first position
    if (!spans.empty()) {
      Span& back = spans.back();
      if (back.locationId == top) back.last = latest;
      if (back.last >= s) s = back.last + 1;
      // Spans leave no range out between them.
      if (back.last + 1 < s) back.last = s - 1;
    }
    if (s <= latest) spans.push_back(Span{top, s, latest});
  }
  return spans;
}

}  // namespace

HugePageVector<Span> findSpans(std::span<const RangeRecord> records, uint32_t window,
                               uint32_t threshold) {
  return findSpansOf(records, window, threshold);
}

HugePageVector<Span> findSpans(std::span<const RangeRecord6> records, uint32_t window,
                               uint32_t threshold) {
  return findSpansOf(records, window, threshold);
}

}  // namespace gazet
