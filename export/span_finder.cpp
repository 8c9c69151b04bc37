#include "export/span_finder.h"

namespace gazet {
namespace {

// The locations of the window, ordered by count, highest first. Ties keep a
// fixed order: a location that enters goes behind every location of count
// 1, one whose count rises goes behind those that already have the new
// count, one whose count falls goes ahead of them. The window holds at most
// `window` locations, so they sit in small arrays in that order: finding
// one is a short scan that stays in the cache, and a location moves only
// across the locations of its own old count.
class WindowOrder {
 public:
  explicit WindowOrder(uint32_t window) : ids_(window), counts_(window), latest_(window) {}

  uint32_t topCount() const { return counts_[0]; }
  uint32_t topLatest() const { return latest_[0]; }
  uint32_t top() const { return ids_[0]; }

  void add(uint32_t id, uint32_t position) {
    uint32_t k = find(id);
    if (k == size_) {
      // Count 1 is the lowest, so the end of its group is the end of all.
      ids_[k] = id;
      counts_[k] = 1;
      latest_[k] = position;
      ++size_;
      return;
    }
    const uint32_t count = counts_[k] + 1;
    // Behind those that already have the new count: ahead of the rest of its old group.
    uint32_t at = k;
    while (at > 0 && counts_[at - 1] < count) {
      move(at - 1, at);
      --at;
    }
    ids_[at] = id;
    counts_[at] = count;
    latest_[at] = position;
  }

  void remove(uint32_t id) {
    uint32_t k = find(id);
    const uint32_t count = counts_[k] - 1;
    const uint32_t latest = latest_[k];
    if (count == 0) {
      for (uint32_t j = k + 1; j < size_; ++j) move(j, j - 1);
      --size_;
      return;
    }
    // Ahead of those that already have the new count: behind the rest of its old group.
    uint32_t at = k;
    while (at + 1 < size_ && counts_[at + 1] > count) {
      move(at + 1, at);
      ++at;
    }
    ids_[at] = id;
    counts_[at] = count;
    latest_[at] = latest;  // taking out an older occurrence leaves it
  }

 private:
  uint32_t find(uint32_t id) const {
    uint32_t k = 0;
    while (k < size_ && ids_[k] != id) ++k;
    return k;
  }
  void move(uint32_t from, uint32_t to) {
    ids_[to] = ids_[from];
    counts_[to] = counts_[from];
    latest_[to] = latest_[from];
  }

  std::vector<uint32_t> ids_;
  std::vector<uint32_t> counts_;   // occurrences in the window
  std::vector<uint32_t> latest_;   // position of the latest occurrence put in
  uint32_t size_ = 0;
};

}  // namespace

std::vector<Span> findSpans(std::span<const RangeRecord> records, uint32_t window,
                            uint32_t threshold) {
  std::vector<Span> spans;
  const uint64_t n = records.size();
  if (window == 0 || n < window) return spans;
  WindowOrder order(window);
  for (uint32_t c = 0; uint64_t(c) + window <= n; ++c) {
    // The range leaving the window is taken out before the new one is put in.
    if (c >= window) order.remove(records[c - window].locationId);
    order.add(records[c].locationId, c);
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

}  // namespace gazet
