#include "export/span_finder.h"

namespace gazet {
namespace {

constexpr uint32_t kNone = UINT32_MAX;

// The locations of the window, ordered by count, highest first, as one
// intrusive list. Ties keep a fixed order: a location that enters goes
// behind every location of count 1, one whose count rises goes behind those
// that already have the new count, one whose count falls goes ahead of
// them. Each count's group is contiguous, and head_/tail_ mark it, so a
// location moves across its own old group in constant time.
class WindowOrder {
 public:
  WindowOrder(size_t locationCount, uint32_t window)
      : nodes_(locationCount), head_(window + 2, kNone), tail_(window + 2, kNone) {}

  uint32_t top() const { return first_; }
  uint32_t count(uint32_t id) const { return nodes_[id].count; }
  uint32_t latest(uint32_t id) const { return nodes_[id].latest; }

  void add(uint32_t id, uint32_t position) {
    Node& n = nodes_[id];
    n.latest = position;
    uint32_t c = n.count;
    if (c == 0) {
      // Count 1 is the lowest, so the end of its group is the end of the list.
      linkAfter(id, last_);
    } else {
      // The end of group c+1 is just ahead of group c.
      uint32_t pred = tail_[c + 1] != kNone ? tail_[c + 1] : nodes_[head_[c]].prev;
      leaveGroup(id, c);
      unlink(id);
      linkAfter(id, pred);
    }
    n.count = c + 1;
    tail_[c + 1] = id;
    if (head_[c + 1] == kNone) head_[c + 1] = id;
  }

  void remove(uint32_t id) {
    Node& n = nodes_[id];
    uint32_t c = n.count;
    // The front of group c-1 is just behind group c.
    uint32_t succ = kNone;
    if (c > 1) succ = head_[c - 1] != kNone ? head_[c - 1] : nodes_[tail_[c]].next;
    leaveGroup(id, c);
    unlink(id);
    n.count = c - 1;
    if (c == 1) return;  // it leaves the window
    linkBefore(id, succ);
    head_[c - 1] = id;
    if (tail_[c - 1] == kNone) tail_[c - 1] = id;
  }

 private:
  struct Node {
    uint32_t prev = kNone;
    uint32_t next = kNone;
    uint32_t count = 0;   // occurrences in the window
    uint32_t latest = 0;  // position of the latest occurrence put in
  };

  void leaveGroup(uint32_t id, uint32_t c) {
    const Node& n = nodes_[id];
    if (head_[c] == id) head_[c] = (n.next != kNone && nodes_[n.next].count == c) ? n.next : kNone;
    if (tail_[c] == id) tail_[c] = (n.prev != kNone && nodes_[n.prev].count == c) ? n.prev : kNone;
  }

  void unlink(uint32_t id) {
    Node& n = nodes_[id];
    (n.prev != kNone ? nodes_[n.prev].next : first_) = n.next;
    (n.next != kNone ? nodes_[n.next].prev : last_) = n.prev;
    n.prev = n.next = kNone;
  }

  // pred kNone: at the front.
  void linkAfter(uint32_t id, uint32_t pred) {
    Node& n = nodes_[id];
    n.prev = pred;
    n.next = pred != kNone ? nodes_[pred].next : first_;
    (n.prev != kNone ? nodes_[n.prev].next : first_) = id;
    (n.next != kNone ? nodes_[n.next].prev : last_) = id;
  }

  // succ kNone: at the back.
  void linkBefore(uint32_t id, uint32_t succ) {
    linkAfter(id, succ != kNone ? nodes_[succ].prev : last_);
  }

  std::vector<Node> nodes_;      // by location id
  std::vector<uint32_t> head_;   // by count: first location of that count
  std::vector<uint32_t> tail_;   // by count: last location of that count
  uint32_t first_ = kNone;
  uint32_t last_ = kNone;
};

}  // namespace

std::vector<Span> findSpans(const std::vector<RangeRecord>& records, size_t locationCount,
                            uint32_t window, uint32_t threshold) {
  std::vector<Span> spans;
  const uint64_t n = records.size();
  if (window == 0 || n < window) return spans;
  WindowOrder order(locationCount, window);
  for (uint32_t c = 0; uint64_t(c) + window <= n; ++c) {
    // The range leaving the window is taken out before the new one is put in.
    if (c >= window) order.remove(records[c - window].locationId);
    order.add(records[c].locationId, c);
    if (c + 1 < window) continue;  // the window is not full yet
    uint32_t top = order.top();
    if (order.count(top) < threshold) continue;
    uint32_t latest = order.latest(top);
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
