#include "export/span_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace gazet {
namespace {

// One range per character; the character is the location id.
std::vector<RangeRecord> rangesOf(std::string_view locations) {
  std::vector<RangeRecord> records;
  for (char c : locations) {
    const uint32_t at = uint32_t(records.size());
    records.push_back(RangeRecord{at, at, uint8_t(c), false});
  }
  return records;
}

std::string describe(const std::vector<Span>& spans) {
  std::string s;
  for (const Span& span : spans) {
    s += char(span.locationId);
    s += ' ';
    s += std::to_string(span.first);
    s += '-';
    s += std::to_string(span.last);
    s += "; ";
  }
  return s;
}

struct Case {
  const char* what;
  const char* locations;
  const char* spans;  // as describe() prints them
  uint32_t threshold = kSpanThreshold;
};

TEST(SpanFinder, OrderingWindowAndSpanRules) {
  const Case cases[] = {
      {"fewer than 9 ranges never fill the window", "ABABABAB", ""},
      // The window is first full at position 8 and the last one looked at is
      // n - 9, so spans need at least 17 ranges.
      {"16 ranges end the loop before the window is full", "ABABABABABABABAB", ""},
      {"17 ranges: one full window", "ABABABABABABABABA", "A 0-8; "},
      {"a span starts at the window's first range, not at the repeat", "CDAEAFGHI" "JKLMNOPQ",
       "A 0-4; "},
      {"a rising count goes behind those that already have it", "ACADBEBFG" "HIJKLMNO",
       "A 0-2; "},
      {"a falling count goes ahead of those that already have it; the latest position stays",
       "ACADABEBFG" "HIJKLMNO", "A 0-4; "},
      {"the range leaving is taken out before the new one goes in", "XCXDYEYFGX" "HIJKLMNO",
       "X 0-2; Y 3-6; "},
      {"a location staying on top extends the span; the last 8 ranges stay outside",
       "ABACADAEFAG" "HAIJKLMN", "A 0-9; "},
      {"the previous span stretches up to the new window's first range", "ACADEFGHIJBKB" "LMNOPQRS",
       "A 0-3; B 4-12; "},
      {"a location that enters goes behind every location of count 1", "ABCDEFGHI" "JKLMNOPQ",
       "A 0-0; ", 1},
  };
  for (const Case& c : cases) {
    std::vector<Span> spans = findSpans(rangesOf(c.locations), kSpanWindow, c.threshold);
    EXPECT_EQ(describe(spans), c.spans) << c.what;
  }
}

// The ordering of the window's locations done the slow way: a plain vector,
// each move found by a scan.
class NaiveOrder {
 public:
  explicit NaiveOrder(size_t locations) : count_(locations), latest_(locations) {}
  uint32_t top() const { return order_.front(); }
  uint32_t count(uint32_t id) const { return count_[id]; }
  uint32_t latest(uint32_t id) const { return latest_[id]; }
  void add(uint32_t id, uint32_t position) {
    latest_[id] = position;
    erase(id);
    uint32_t now = ++count_[id];
    size_t at = 0;  // behind every location with this count or more
    for (size_t k = 0; k < order_.size(); ++k) {
      if (count_[order_[k]] >= now) at = k + 1;
    }
    order_.insert(order_.begin() + at, id);
  }
  void remove(uint32_t id) {
    erase(id);
    uint32_t now = --count_[id];
    if (now == 0) return;
    size_t at = order_.size();  // ahead of every location with this count or less
    for (size_t k = 0; k < order_.size(); ++k) {
      if (count_[order_[k]] <= now) {
        at = k;
        break;
      }
    }
    order_.insert(order_.begin() + at, id);
  }

 private:
  void erase(uint32_t id) {
    auto it = std::find(order_.begin(), order_.end(), id);
    if (it != order_.end()) order_.erase(it);
  }
  std::vector<uint32_t> order_;
  std::vector<uint32_t> count_;
  std::vector<uint32_t> latest_;
};

std::vector<Span> naiveSpans(const std::vector<RangeRecord>& records, uint32_t window,
                             uint32_t threshold) {
  std::vector<Span> spans;
  NaiveOrder order(256);
  for (uint32_t c = 0; c + window <= records.size(); ++c) {
    if (c >= window) order.remove(records[c - window].locationId);
    order.add(records[c].locationId, c);
    if (c + 1 < window || order.count(order.top()) < threshold) continue;
    uint32_t top = order.top(), latest = order.latest(top), s = c + 1 - window;
    if (!spans.empty()) {
      Span& back = spans.back();
      if (back.locationId == top) back.last = latest;
      if (back.last >= s) s = back.last + 1;
      if (back.last + 1 < s) back.last = s - 1;
    }
    if (s <= latest) spans.push_back(Span{top, s, latest});
  }
  return spans;
}

TEST(SpanFinder, MatchesTheSlowOrderingOnRandomTables) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 3000; ++round) {
    uint32_t alphabet = 2 + rng() % 6;
    uint32_t window = 2 + rng() % 8;
    uint32_t threshold = 1 + rng() % 3;
    std::string locations;
    size_t n = rng() % 90;
    for (size_t i = 0; i < n; ++i) locations += char('A' + rng() % alphabet);
    std::vector<RangeRecord> records = rangesOf(locations);
    std::vector<Span> spans = findSpans(records, window, threshold);
    ASSERT_EQ(describe(spans), describe(naiveSpans(records, window, threshold)))
        << locations << " window " << window << " threshold " << threshold;
    for (size_t k = 0; k < spans.size(); ++k) {
      ASSERT_LE(spans[k].first, spans[k].last) << locations;
      ASSERT_LE(spans[k].last + window, n) << locations;  // the last window - 1 stay outside
      if (k > 0) {
        ASSERT_EQ(spans[k].first, spans[k - 1].last + 1) << locations;
        ASSERT_NE(spans[k].locationId, spans[k - 1].locationId) << locations;
      }
    }
  }
}

}  // namespace
}  // namespace gazet
