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

std::string describe(std::span<const Span> spans) {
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
    HugePageVector<Span> spans = findSpans(rangesOf(c.locations), kSpanWindow, c.threshold);
    EXPECT_EQ(describe(spans), c.spans) << c.what;
  }
}

// The dominant location of every window, worked out from the rule rather
// than kept up to date: the highest count in the window wins; among equal
// counts, a location that came down to its count (a range of it left the
// window) goes ahead of one that came up to it, the latest to come down
// first and the earliest to come up first. A location's arrival at its
// count is the step at which its count last changed; each step takes the
// leaving range out before it puts the entering one in.
struct Dominant {
  uint32_t locationId = 0;
  uint32_t count = 0;
  uint32_t latest = 0;  // position of its last range in the window
};

std::vector<Dominant> dominantPerWindow(const std::vector<RangeRecord>& records, uint32_t window) {
  struct History {
    uint32_t arrival = 0;  // event number of the last change of count
    bool cameDown = false;
  };
  std::vector<History> history(256);
  uint32_t event = 0;
  std::vector<Dominant> out;
  for (uint32_t c = 0; c + window <= records.size(); ++c) {
    if (c >= window) history[records[c - window].locationId] = {++event, true};
    history[records[c].locationId] = {++event, false};
    if (c + 1 < window) continue;
    const uint32_t first = c + 1 - window;
    uint32_t count[256] = {};
    for (uint32_t p = first; p <= c; ++p) ++count[records[p].locationId];
    auto ahead = [&](uint32_t a, uint32_t b) {  // does a rank before b?
      if (count[a] != count[b]) return count[a] > count[b];
      const History& x = history[a];
      const History& y = history[b];
      if (x.cameDown != y.cameDown) return x.cameDown;
      return x.cameDown ? x.arrival > y.arrival : x.arrival < y.arrival;
    };
    Dominant d{records[first].locationId, 0, 0};
    for (uint32_t p = first; p <= c; ++p) {
      if (ahead(records[p].locationId, d.locationId)) d.locationId = records[p].locationId;
    }
    d.count = count[d.locationId];
    for (uint32_t p = first; p <= c; ++p) {
      if (records[p].locationId == d.locationId) d.latest = p;
    }
    out.push_back(d);
  }
  return out;
}

// Spans from the rule: a dominant location that is the last span's extends
// it up to its latest range in the window; another one starts a span at the
// window's first range or right after the last span, whichever is later, up
// to its latest range, and the last span stretches to meet it.
std::vector<Span> referenceSpans(const std::vector<RangeRecord>& records, uint32_t window,
                                 uint32_t threshold) {
  std::vector<Span> spans;
  const std::vector<Dominant> dominants = dominantPerWindow(records, window);
  for (uint32_t w = 0; w < dominants.size(); ++w) {
    const Dominant& d = dominants[w];
    if (d.count < threshold) continue;
    if (!spans.empty() && spans.back().locationId == d.locationId) {
      spans.back().last = d.latest;
      continue;
    }
    const uint32_t first = spans.empty() ? w : std::max(w, spans.back().last + 1);
    if (first > d.latest) continue;  // its ranges here lie inside the last span
    if (!spans.empty()) spans.back().last = first - 1;
    spans.push_back(Span{d.locationId, first, d.latest});
  }
  return spans;
}

TEST(SpanFinder, MatchesTheRuleOnRandomTables) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 3000; ++round) {
    uint32_t alphabet = uint32_t(2 + rng() % 6);
    uint32_t window = uint32_t(2 + rng() % 8);
    uint32_t threshold = uint32_t(1 + rng() % 3);
    std::string locations;
    size_t n = rng() % 90;
    for (size_t i = 0; i < n; ++i) locations += char('A' + rng() % alphabet);
    std::vector<RangeRecord> records = rangesOf(locations);
    // Every other round the ids lie 64 apart (0, 64, 128, 192, 1, 65, ...),
    // so that they share the buckets the finder keeps its counts in.
    const bool apart = round % 2 == 1;
    auto spreadOut = [](uint32_t k) { return k % 4 * 64 + k / 4; };
    auto gather = [](uint32_t id) { return id % 64 * 4 + id / 64; };
    if (apart) {
      for (RangeRecord& r : records) r.locationId = spreadOut(r.locationId - 'A');
    }
    HugePageVector<Span> spans = findSpans(records, window, threshold);
    std::vector<Span> want = referenceSpans(records, window, threshold);
    if (apart) {
      for (std::span<Span> list : {std::span<Span>(spans), std::span<Span>(want)}) {
        for (Span& span : list) span.locationId = 'A' + gather(span.locationId);
      }
    }
    ASSERT_EQ(describe(spans), describe(want))
        << locations << " window " << window << " threshold " << threshold << (apart ? " ids apart" : "");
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
