#include "library/lookup_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>
#include <string>
#include <utility>

#include "library/table_checks.h"
#include "tests/kit/gazet_image_builder.h"
#include "tests/kit/missing_need.h"
#include "tests/kit/real_gazet.h"
#include "tests/kit/reference_text.h"
#include "tests/kit/run_process.h"
#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {

using Texts = std::pair<std::string, std::string>;
const std::string kUnknown = kUnknownCountryText;

// A built image with its view and table.
struct Opened {
  Bytes image;
  GazetView view;
  LookupTable table;
};

::testing::AssertionResult open(Bytes image, Opened* out) {
  out->image = std::move(image);
  if (!openGazetView(ByteSpan(out->image), &out->view)) return ::testing::AssertionFailure() << "view";
  if (buildLookupTable(out->view, &out->table) != TableStatus::kBuilt) {
    return ::testing::AssertionFailure() << "table";
  }
  return ::testing::AssertionSuccess();
}

// The answer of the plain binary searches over the image.
Texts reference(const GazetView& view, uint32_t address) {
  ResolvedLocation r;
  EXPECT_TRUE(resolveAddress(view, address, &r));
  return {std::string(referenceText(view, r.country, kUnknown)),
          std::string(referenceText(view, r.area, kUnknown))};
}

Texts fast(const LookupTable& t, uint32_t address) {
  return {countryTextOf(t, address), areaTextOf(t, address)};
}

Texts texts(const gazet_answer& a) {
  return {std::string(a.country, a.country_length), std::string(a.area, a.area_length)};
}

// Every address near a start or an end of any entry, both ends of the
// address space, and `randomCount` random addresses.
std::vector<uint32_t> probeAddresses(const GazetView& view, size_t randomCount, uint32_t seed) {
  std::vector<uint32_t> out = {0, 1, 0xFFFFFFFE, 0xFFFFFFFF};
  auto near = [&](uint64_t a) {
    for (int64_t d = -1; d <= 1; ++d) {
      int64_t v = int64_t(a) + d;
      if (v >= 0 && v <= 0xFFFFFFFF) out.push_back(uint32_t(v));
    }
  };
  for (bool spans : {true, false}) {
    uint64_t count = spans ? view.spanCount : view.detailCount;
    for (uint64_t i = 0; i < count; ++i) {
      IndexEntry e = spans ? view.span(i) : view.detail(i);
      DecodedRecord rec;
      near(e.start);
      if (decodeRecord(view.recordArea, e.areaOffset, &rec)) near(uint64_t(e.start) + rec.length);
    }
  }
  std::mt19937 rng(seed);
  for (size_t i = 0; i < randomCount; ++i) out.push_back(uint32_t(rng()));
  return out;
}

// The same lookups as the reference; every answer holds the texts and
// bounds of the interval of the table's own listing that holds the
// address, with the range asked for or not, and the batch answers as the
// single lookups do.
void expectSameAsReference(const Opened& o, size_t randomCount, uint32_t seed) {
  const std::vector<IntervalTexts> listed = listIntervals(o.table);
  ASSERT_EQ(listed.size(), o.table.intervalCount());
  const std::vector<uint32_t> probes = probeAddresses(o.view, randomCount, seed);
  for (bool range : {true, false}) {
    SCOPED_TRACE(range ? "with the range" : "without the range");
    std::vector<gazet_answer> batched(probes.size());
    o.table.findMany(probes.data(), probes.size(), range, batched.data());
    for (size_t k = 0; k < probes.size(); ++k) {
      const uint32_t a = probes[k];
      gazet_answer one;
      o.table.find(a, range, &one);
      ASSERT_EQ(texts(one), reference(o.view, a)) << "address " << a;
      const size_t i = size_t(std::upper_bound(listed.begin(), listed.end(), a,
                                               [](uint32_t v, const IntervalTexts& e) { return v < e.start; }) -
                              listed.begin()) - 1;
      ASSERT_EQ(one.country, listed[i].country) << "address " << a;
      ASSERT_EQ(one.area, listed[i].area) << "address " << a;
      const uint32_t last = i + 1 < listed.size() ? listed[i + 1].start - 1 : 0xFFFFFFFFu;
      ASSERT_EQ(one.first, range ? listed[i].start : 0) << "address " << a;
      ASSERT_EQ(one.last, range ? last : 0) << "address " << a;
      const gazet_answer& many = batched[k];
      ASSERT_EQ(many.country, one.country) << "address " << a;
      ASSERT_EQ(many.area, one.area) << "address " << a;
      ASSERT_EQ(many.country_length, one.country_length) << "address " << a;
      ASSERT_EQ(many.area_length, one.area_length) << "address " << a;
      ASSERT_EQ(many.first, one.first) << "address " << a;
      ASSERT_EQ(many.last, one.last) << "address " << a;
    }
  }
}

// The shared fixture of every inheriting kind, with details above the last span.
Bytes inheritingKindsImage() {
  using B = GazetImageBuilder;
  GazetImageBuilder b = inheritingKindsBuilder();
  b.detail(500, b.record(kSpanInline, 0, 0, {B::text("Z")}));
  b.detail(510, b.record(kSpanEmpty, 0, 0, {}));
  b.detail(520, b.record(kEmptySpan, 0, 0, {}));
  b.detail(530, b.record(kInlineSpan, 0, 0, {B::text("Q")}));
  return b.plain();
}

TEST(LookupTable, InheritingKindsWithAndWithoutASpanMatch) {
  Opened o;
  ASSERT_TRUE(open(inheritingKindsImage(), &o));
  struct Case {
    uint32_t address;
    Texts expected;
  } cases[] = {
      {50, {"CN", "Beijing"}},       // below the first span: its texts
      {100, {"CN", "Beijing"}},
      {110, {"CN", "Haidian"}},      // kind 10
      {111, {"CN", "Beijing"}},      // between details: the span's
      {120, {"CN", "Tokyo"}},        // kind 11
      {130, {"CN", ""}},             // kind 12
      {140, {"HK", "Beijing"}},      // kind 13, length 1
      {141, {"HK", "Beijing"}},
      {142, {"CN", "Beijing"}},
      {150, {"US", "Beijing"}},      // kind 14
      {160, {"", "Beijing"}},        // kind 15
      {199, {"CN", "Beijing"}},
      {200, {"US", ""}},
      {250, {"CN", "Beijing"}},      // kind 4
      {310, {"JP", "Tokyo"}},        // spanFlag clear: details not consulted
      {399, {"JP", "Tokyo"}},
      {400, {kUnknown, ""}},         // above the last span
      {500, {kUnknown, "Z"}},        // kind 10 without a span
      {510, {kUnknown, ""}},         // kind 12 without a span
      {520, {"", ""}},               // kind 15 without a span
      {530, {"Q", ""}},              // kind 13 without a span
      {531, {kUnknown, ""}},
      {0xFFFFFFFF, {kUnknown, ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fast(o.table, c.address), c.expected) << c.address;
    EXPECT_EQ(reference(o.view, c.address), c.expected) << c.address;
  }
  expectSameAsReference(o, 1000, 1);
}

TEST(LookupTable, EmptyIndexes) {
  struct Case {
    const char* name;
    bool spans, details;
  } cases[] = {{"neither", false, false}, {"spans only", true, false}, {"details only", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GazetImageBuilder b;
    if (c.spans) b.addSpan(1000, 0xFFFF, "A", "a").addSpan(0x10000, 0x1FFFF, "B", "b");
    if (c.details) b.addDetail(0x1000, 0x1FFF, "C", "c").addDetail(0x20000, 0x20000, "D", "");
    Opened o;
    ASSERT_TRUE(open(b.plain(), &o));
    EXPECT_EQ(fast(o.table, 5), c.spans ? Texts("A", "a") : Texts(kUnknown, ""));
    EXPECT_EQ(fast(o.table, 0x1800), c.details ? Texts("C", "c") : fast(o.table, 5));
    EXPECT_EQ(fast(o.table, 0x20000), c.details ? Texts("D", "") : Texts(kUnknown, ""));
    expectSameAsReference(o, 200, 2);
  }
}

// Intervals that start and end right at the edges of the prefixes that the
// prefix answers cover, and prefixes of one answer between them.
TEST(LookupTable, PrefixAnswersAtTheirEdges) {
  constexpr uint32_t kPrefix = uint32_t(1) << LookupTable::kLowBits;
  GazetImageBuilder b;
  b.addSpan(0, 3 * kPrefix - 1, "A", "a")
      .addSpan(3 * kPrefix, 3 * kPrefix, "B", "b")
      .addSpan(3 * kPrefix + 1, 5 * kPrefix - 2, "C", "c")
      .addSpan(5 * kPrefix - 1, 0xFFFFFFFE, "D", "d");
  b.addDetail(kPrefix, 2 * kPrefix - 1, "E", "")
      .addDetail(7 * kPrefix - 1, 7 * kPrefix, "F", "")
      .addDetail(0xFFFFFFFF, 0xFFFFFFFF, "G", "g");
  Opened o;
  ASSERT_TRUE(open(b.plain(), &o));
  struct Case {
    uint32_t address;
    Texts expected;
  } cases[] = {
      {kPrefix - 1, {"A", "a"}},         {kPrefix, {"E", ""}},
      {2 * kPrefix - 1, {"E", ""}},      {2 * kPrefix, {"A", "a"}},
      {3 * kPrefix, {"B", "b"}},         {3 * kPrefix + 1, {"C", "c"}},
      {5 * kPrefix - 1, {"D", "d"}},     {6 * kPrefix + 7, {"D", "d"}},
      {7 * kPrefix, {"F", ""}},          {0xFFFFFFFF, {"G", "g"}},
  };
  for (const Case& c : cases) EXPECT_EQ(fast(o.table, c.address), c.expected) << c.address;
  expectSameAsReference(o, 2000, 5);
}

// Prefixes of more intervals than a prefix answer can count: the lookup
// searches the part of the prefix the address lies in. Intervals crowd into
// the first part of one prefix; in another they start at the first address
// of some parts and leave others without a start of their own.
TEST(LookupTable, PrefixOfManyIntervals) {
  constexpr uint32_t kPrefix = uint32_t(1) << LookupTable::kLowBits;
  constexpr uint32_t kPart = kPrefix / LookupTable::kPartCount;
  GazetImageBuilder b;
  for (uint32_t i = 0; i < 2 * LookupTable::kMaxMarkedIntervals; ++i) {
    b.addSpan(5 * kPrefix + 3 * i, 5 * kPrefix + 3 * i + 1, i % 2 ? "odd" : "even", std::to_string(i));
  }
  for (uint32_t i = 0; i < 3 * LookupTable::kMaxMarkedIntervals; ++i) {
    const uint32_t part = i / 24 % LookupTable::kPartCount;
    if (part == 3 || part == 9) continue;  // parts covered by the span before them
    const uint32_t start = 9 * kPrefix + part * kPart + 7 * (i % 24);
    b.addSpan(start, start + (i % 24 == 23 ? 2 * kPart : 3), std::to_string(100 + part), std::to_string(i));
  }
  Opened o;
  ASSERT_TRUE(open(b.plain(), &o));
  EXPECT_EQ(fast(o.table, 5 * kPrefix + 3 * 200 + 1), Texts("even", "200"));
  EXPECT_EQ(fast(o.table, 5 * kPrefix + 3 * 201 + 2), Texts(kUnknown, ""));
  EXPECT_EQ(fast(o.table, 9 * kPrefix + 3 * kPart + 5), Texts("102", "71"));
  EXPECT_EQ(fast(o.table, 9 * kPrefix + 4 * kPart), Texts("104", "96"));
  EXPECT_EQ(fast(o.table, 9 * kPrefix + 4 * kPart - 1), Texts("102", "71"));
  expectSameAsReference(o, 200, 6);
  // Every address of the crowded prefixes.
  for (uint32_t q : {5u, 9u}) {
    for (uint32_t low = 0; low < kPrefix; ++low) {
      const uint32_t a = q * kPrefix + low;
      ASSERT_EQ(fast(o.table, a), reference(o.view, a)) << a;
    }
  }
}

TEST(LookupTable, WholeAddressSpaceInOneSpan) {
  GazetImageBuilder b;
  b.addSpan(0, 0xFFFFFFFF, "All", "");
  b.addDetail(0xFFFFFFFF, 0xFFFFFFFF, "Last", "one");
  Opened o;
  ASSERT_TRUE(open(b.plain(), &o));
  EXPECT_EQ(fast(o.table, 0), Texts("All", ""));
  EXPECT_EQ(fast(o.table, 0xFFFFFFFE), Texts("All", ""));
  EXPECT_EQ(fast(o.table, 0xFFFFFFFF), Texts("Last", "one"));
  EXPECT_EQ(o.table.intervalCount(), 2u);
}

TEST(LookupTable, CopyCutsTextsAt1023Bytes) {
  struct Case {
    size_t length;
    size_t copied;
  } cases[] = {{0, 0},       {7, 7},       {8, 8},       {15, 15},     {16, 16},
               {17, 17},     {1015, 1015}, {1016, 1016}, {1022, 1022}, {1023, 1023},
               {1024, 1023}, {3000, 1023}};
  for (const Case& c : cases) {
    GazetImageBuilder b;
    std::string text(c.length, 'x');
    for (size_t i = 0; i < text.size(); ++i) text[i] = char('a' + i % 26);
    b.addSpan(0, 0xFFFFFFFF, "country", text);
    Opened o;
    ASSERT_TRUE(open(b.plain(), &o));
    char country[kTextBufferSize], area[kTextBufferSize];
    std::memset(area, 0x55, sizeof area);
    o.table.copyTexts(12345, country, area);
    EXPECT_STREQ(country, "country");
    EXPECT_EQ(std::string(area), text.substr(0, c.copied)) << c.length;
  }
}

// Images of random entries: spans and details with random starts and
// lengths (so ranges overlap, leave gaps and run past the next start),
// every record kind, spanFlag clear now and then, texts shared by
// reference. The table must answer as the plain searches do everywhere.
Bytes randomImage(std::mt19937& rng) {
  using B = GazetImageBuilder;
  GazetImageBuilder b;
  auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
  const std::vector<std::string> pool = {"", "a", "bb", "CN", "ccc", "dddd", "e", "long text here",
                                         std::string(1100, 'L')};
  std::vector<uint32_t> inlineTexts, complete;
  auto anyText = [&] { return pool[pick(uint32_t(pool.size() - 1)) + (pick(20) == 0 ? 1 : 0)]; };
  auto record = [&](uint8_t spanFlag) -> uint32_t {
    uint32_t length = pick(4) == 0 ? uint32_t(rng()) : pick(3) == 0 ? pick(300) : pick(4);
    uint32_t k = pick(16);
    if (k == kRecordRef && !complete.empty()) {
      return b.record(kRecordRef, spanFlag, length, {B::ref(complete[pick(uint32_t(complete.size()))])});
    }
    if (k <= 9 || inlineTexts.empty()) {
      std::string country = anyText(), area = anyText();
      uint32_t at = b.place(spanFlag, length, country, area);
      if (!country.empty() || !area.empty()) complete.push_back(at);  // kind 9 is not complete
      for (const std::string& t : {country, area}) {
        if (!t.empty()) inlineTexts.push_back(b.textOffset(t));
      }
      return at;
    }
    KindLayout layout = kindLayout(uint8_t(k));
    std::vector<B::Part> parts;
    for (TextForm f : {layout.country, layout.area}) {
      if (f == TextForm::kInline) parts.push_back(B::text(anyText()));
      if (f == TextForm::kRef) parts.push_back(B::ref(inlineTexts[pick(uint32_t(inlineTexts.size()))]));
    }
    uint32_t at = b.record(uint8_t(k), spanFlag, length, parts);
    size_t inlineCount = 0;
    for (const B::Part& p : parts) inlineCount += p.isRef ? 0 : 1;
    for (size_t n = 0; n < inlineCount; ++n) inlineTexts.push_back(b.lastText(n));
    return at;
  };
  // Small address universe so that entries meet; the top end now and then.
  auto starts = [&](size_t n) {
    std::set<uint32_t> s;
    while (s.size() < n) s.insert(pick(8) == 0 ? 0xFFFFFFFF - pick(64) : pick(2000));
    return s;
  };
  for (uint32_t start : starts(pick(12))) b.span(start, record(pick(6) == 0 ? 0 : 1));
  for (uint32_t start : starts(pick(20))) b.detail(start, record(0));
  return b.plain();
}

TEST(LookupTable, RandomImagesAnswerAsThePlainSearches) {
  std::mt19937 rng(20240601);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    Opened o;
    ASSERT_TRUE(open(randomImage(rng), &o));
    expectSameAsReference(o, 300, uint32_t(round));
    for (uint32_t a = 0; a < 2100; ++a) ASSERT_EQ(fast(o.table, a), reference(o.view, a)) << a;
    const std::vector<IntervalTexts> listed = listIntervals(o.table);
    ASSERT_EQ(listed.front().start, 0u);
    for (size_t i = 1; i < listed.size(); ++i) {
      ASSERT_LT(listed[i - 1].start, listed[i].start);
      // Neighbours of one answer would be one interval.
      ASSERT_FALSE(listed[i - 1].country == listed[i].country && listed[i - 1].area == listed[i].area) << i;
    }
  }
}

// A build cut into parts on threads of their own makes the table of the
// build on one thread, however many parts (more than there are spans,
// too), and the work beside it has run when it returns.
TEST(LookupTable, PartsOnThreadsBuildTheSameTable) {
  std::mt19937 rng(20240602);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    Opened o;
    ASSERT_TRUE(open(randomImage(rng), &o));
    for (unsigned threads : {2u, 3u, 5u, 16u}) {
      bool ran = false;
      const WorkerTask beside{[](void* flag) { *static_cast<bool*>(flag) = true; }, &ran};
      LookupTable parts;
      ASSERT_EQ(buildLookupTable(o.view, &parts, nullptr, BuildThreads{threads, beside}), TableStatus::kBuilt);
      EXPECT_TRUE(ran);
      ASSERT_TRUE(sameTables(parts, o.table)) << threads << " threads";
    }
  }
}

// Prefixes of many intervals, of one start inside them and of one at
// their first address, far apart and at the top, with long runs of
// prefixes of one answer between them: a build cut into parts on threads
// makes the prefix tables of the build on one, byte for byte.
TEST(LookupTable, PartsOnThreadsMakeThePrefixTablesOfOne) {
  constexpr uint32_t kPrefix = uint32_t(1) << LookupTable::kLowBits;
  enum Kind { kCrowded, kInside, kAtFirst };
  const std::pair<uint32_t, Kind> prefixes[] = {
      {0x0FFF, kCrowded}, {0x1000, kCrowded}, {0x3FFF, kInside},  {0x4000, kAtFirst},
      {0x7FFF, kCrowded}, {0xBFFF, kInside},  {0xC000, kCrowded}, {0xFFFF, kCrowded},
  };
  GazetImageBuilder b;
  for (const auto& [q, kind] : prefixes) {
    const uint32_t base = q * kPrefix;
    if (kind == kInside) b.addSpan(base + 9, base + 9, "inside", std::to_string(q));
    if (kind == kAtFirst) b.addSpan(base, base + 2 * kPrefix, "first", std::to_string(q));
    for (uint32_t i = 0; kind == kCrowded && i < 2 * LookupTable::kMaxMarkedIntervals; ++i) {
      b.addSpan(base + 5 * i, base + 5 * i + 2, i % 2 ? "odd" : "even", std::to_string(q));
    }
  }
  Opened o;
  ASSERT_TRUE(open(b.plain(), &o));
  expectSameAsReference(o, 2000, 8);
  for (unsigned threads : {2u, 3u, 4u, 5u, 7u, 16u}) {
    LookupTable parts;
    ASSERT_EQ(buildLookupTable(o.view, &parts, nullptr, BuildThreads{threads, WorkerTask()}), TableStatus::kBuilt);
    EXPECT_TRUE(sameTables(parts, o.table)) << threads << " threads";
  }
}

// The real database: every entry's start and end and the addresses next to
// them, and millions of random addresses; built in parts, the same table.
TEST(LookupTable, RealDatabaseAnswersAsThePlainSearches) {
  std::string qqwry = realDatabasePath();
  if (qqwry.empty()) { GAZET_MISSING_NEED("real database not fetched"); }
  TempDir dir;
  Bytes plain = convertToGazet(qqwry, dir.file("gazet.dat"), false);
  ASSERT_FALSE(plain.empty());
  Opened o;
  ASSERT_TRUE(open(plain, &o));
  EXPECT_GT(o.view.detailCount, 100000u);
  expectSameAsReference(o, 3000000, 7);
  for (unsigned threads : {4u, 16u}) {
    LookupTable parts;
    ASSERT_EQ(buildLookupTable(o.view, &parts, nullptr, BuildThreads{threads, WorkerTask()}), TableStatus::kBuilt);
    EXPECT_TRUE(sameTables(parts, o.table)) << threads << " threads";
  }
}

}  // namespace
}  // namespace gazet
