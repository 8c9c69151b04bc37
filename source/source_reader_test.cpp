/*
 * Checks the way from raw QQwry bytes to a finished model, on small images built in memory, so
 * that no input file is needed. Apart from the test of trimSpaces, the tests build an image, pass
 * it to walkBytes and then inspect the model, the outcome or the image that the walk leaves.
 * Tables of cases carry names, which the failure messages print. The expected values depend on the
 * order in which the walk interns texts, fills gaps and merges ranges.
 */
#include "source/source_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/kit/qqwry_builder.h"

namespace gazet {
namespace {

using B = QqwryBuilder;

// What one read leaves behind. The image is kept beside the model so that a test can see its bytes
// released and its size preserved.
struct Walk {
  bool ok = false;
  SourceOutcome outcome;
  Model model;
  SourceImage image;
};

Walk walkBytes(const std::vector<uint8_t>& bytes, std::string_view discard = {}) {
  Walk w;
  w.image = sourceImageOf(bytes);
  // Only the discard text is set; the request's two pointers stay null, so nothing beyond the IPv4
  // model is asked for. The path is just a label that must come back in the outcome.
  w.outcome = readSource(w.image, "in.dat", SourceRequest{discard}, &w.model);
  w.ok = w.outcome.ok();
  return w;
}

std::string_view textOf(const Model& m, uint32_t id) { return m.texts.entries.at(id).text; }

// Tabs and the two-byte full-width space must survive, as only byte 0x20 is trimmed. The literals
// are split before the letter a because it is a hex digit and would otherwise become part of the
// escape.
TEST(TrimSpacesTest, RemovesOnlyAsciiSpacesAtBothEnds) {
  struct Case {
    std::string_view in, out;
  } cases[] = {
      {"", ""},
      {"    ", ""},
      {"  a b  ", "a b"},
      {"\ta\t", "\ta\t"},
      {"\xA1\xA1" "a\xA1\xA1", "\xA1\xA1" "a\xA1\xA1"},  // the GBK full-width space stays
  };
  for (const Case& c : cases) EXPECT_EQ(trimSpaces(c.in), c.out) << "[" << c.in << "]";
}

// Trimming comes before the comparison, and the discard text itself is not trimmed. So " X "
// becomes "X" and matches the discard text "X", while the discard text " X" can match nothing: no
// trimmed text begins with a space.
TEST(ReadSourceTest, TrimsAndDiscardsEachTextOnItsOwn) {
  struct Case {
    const char* name;
    std::string country, area, discard;
    std::string wantCountry, wantArea;
    bool discarded;  // the outcome says the discard text matched
  } cases[] = {
      {"spaces trimmed", "  CN  ", " Area ", "", "CN", "Area", false},
      {"spaces only", "   ", "A", "", "", "A", false},
      {"country discarded", "X", "A", "X", "", "A", true},
      {"area discarded alone", "CN", "X", "X", "CN", "", true},
      {"both discarded", "X", "X", "X", "", "", true},
      {"a text that begins with the word stays", "XY", "A", "X", "XY", "A", false},
      {"the word among spaces is trimmed, then discarded", " X ", "A", "X", "", "A", true},
      {"a discard text with a space never matches", " X ", "X ", " X", "X", "X", false},
  };
  for (const Case& c : cases) {
    // The second range is there because the header check refuses a file with a single entry. Its
    // texts match none of the discard texts, so it cannot disturb the count checked below.
    Walk w = walkBytes(B().add(0, 9, c.country, c.area).add(10, 19, "Other", "").build(),
                       c.discard);
    ASSERT_TRUE(w.ok) << c.name << ": " << w.outcome.detail;
    // The first range starts at 0 and gets no gap before it, so record 0 is the range under test.
    const RangeRecord& r = w.model.ranges.records.at(0);
    EXPECT_EQ(countryText(w.model, r), c.wantCountry) << c.name;
    EXPECT_EQ(areaText(w.model, r), c.wantArea) << c.name;
    EXPECT_EQ(r.isEmpty, c.wantCountry.empty() && c.wantArea.empty()) << c.name;
    // Only zero or non-zero is compared: the exact count depends on how many matching texts the
    // walk reached through an offset it had already seen.
    EXPECT_EQ(w.outcome.discardMatches != 0, c.discarded) << c.name;
  }
}

// A range as it is put into the file; both bounds are inclusive.
struct In {
  uint32_t start, end;
  std::string country, area;
};
// A record as the model should hold it, gap records included.
struct Out {
  uint32_t start, end;
  std::string country, area;
};

// For 0-9 and 20-29 the walk expects the next range at 10, so it first adds the gap 10-19. If the
// range 20-29 is itself empty, it has the gap's location and touches its end, so the gap grows to
// 10-29. validCount leaves gaps out and subtracts merges: three ranges with one merge give 2.
TEST(ReadSourceTest, FillsGapsAndMergesEqualNeighbours) {
  struct Case {
    const char* name;
    std::vector<In> in;
    std::vector<Out> out;
    uint32_t validCount;
  } cases[] = {
      {"touching equal ranges merge",
       {{0, 9, "A", "a"}, {10, 19, "A", "a"}, {20, 29, "B", ""}},
       {{0, 19, "A", "a"}, {20, 29, "B", ""}},
       2},
      {"a hole of ten addresses becomes a gap record; the sides stay apart",
       {{0, 9, "A", "a"}, {20, 29, "A", "a"}},
       {{0, 9, "A", "a"}, {10, 19, "", ""}, {20, 29, "A", "a"}},
       2},
      {"an empty entry right after a gap folds into it",
       {{0, 9, "A", ""}, {20, 29, "", ""}, {30, 39, "B", ""}},
       {{0, 9, "A", ""}, {10, 29, "", ""}, {30, 39, "B", ""}},
       2},
      {"an entry emptied by trimming folds into the gap too",
       {{0, 9, "A", ""}, {20, 29, "  ", " "}, {30, 39, "B", ""}},
       {{0, 9, "A", ""}, {10, 29, "", ""}, {30, 39, "B", ""}},
       2},
      {"a first range from 0 has no gap before it",
       {{0, 9, "A", ""}, {10, 0xFFFFFFFF, "B", ""}},
       {{0, 9, "A", ""}, {10, 0xFFFFFFFF, "B", ""}},
       2},
      {"a first range from 1 has no gap before it",
       {{1, 9, "A", ""}, {10, 19, "B", ""}},
       {{1, 9, "A", ""}, {10, 19, "B", ""}},
       2},
      {"a first range from 5 has a gap from 1 before it",
       {{5, 9, "A", ""}, {10, 19, "B", ""}},
       {{1, 4, "", ""}, {5, 9, "A", ""}, {10, 19, "B", ""}},
       2},
  };
  for (const Case& c : cases) {
    B b;
    for (const In& e : c.in) b.add(e.start, e.end, e.country, e.area);
    Walk w = walkBytes(b.build());
    ASSERT_TRUE(w.ok) << c.name << ": " << w.outcome.detail;
    EXPECT_EQ(w.outcome.validCount, c.validCount) << c.name;
    EXPECT_EQ(w.model.ranges.validCount, c.validCount) << c.name;
    const auto& records = w.model.ranges.records;
    // The sizes must agree before the loop, which indexes both lists with the same k.
    ASSERT_EQ(records.size(), c.out.size()) << c.name;
    for (size_t k = 0; k < records.size(); ++k) {
      const RangeRecord& r = records[k];
      const Out& want = c.out[k];
      EXPECT_EQ(r.start, want.start) << c.name << " record " << k;
      EXPECT_EQ(r.end, want.end) << c.name << " record " << k;
      ASSERT_LT(r.locationId, w.model.locations.entries.size()) << c.name;
      EXPECT_EQ(countryText(w.model, r), want.country) << c.name << " record " << k;
      EXPECT_EQ(areaText(w.model, r), want.area) << c.name << " record " << k;
      EXPECT_EQ(r.isEmpty, want.country.empty() && want.area.empty()) << c.name;
      // Gaps are filled, so neighbouring records always touch, and two of the same location would
      // have been merged into one.
      if (k > 0) {
        EXPECT_NE(r.locationId, records[k - 1].locationId) << c.name;
      }
    }
  }
}

// An entry's texts are interned before its range is added, and the gap before it is found only
// then. So "A" and "B" take ids 0 and 1, the gap 1-4 brings the empty text as 2, and "C" follows
// as 3.
TEST(ReadSourceTest, InternsCountryAreaPairThenTheGapsTexts) {
  Walk w = walkBytes(B().add(5, 9, "A", "B").add(10, 19, "C", "B").build());
  ASSERT_TRUE(w.ok);
  std::vector<std::string> texts;
  for (const TextEntry& e : w.model.texts.entries) texts.emplace_back(e.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"A", "B", "", "C"}));
  // Each distinct text counts its length plus one byte, so the empty text still costs 1 and the
  // sum is 7.
  EXPECT_EQ(w.model.texts.totalBytes, 2u + 2u + 1u + 2u);
  ASSERT_EQ(w.model.locations.entries.size(), 3u);
  EXPECT_EQ(w.model.locations.entries[0].countryId, 0u);  // (A, B)
  EXPECT_EQ(w.model.locations.entries[1].countryId, 2u);  // the gap's (empty, empty)
  // Record 0 is the gap, although its location was interned after that of the entry behind it.
  EXPECT_EQ(w.model.ranges.records[0].locationId, 1u);
}

// Each entry has one empty text, so the empty text is in the pool, but no entry has two and the
// ranges touch. The pair of two empty texts must therefore not appear.
TEST(ReadSourceTest, NoEmptyLocationWithoutGapsOrEmptyEntries) {
  Walk w = walkBytes(B().add(0, 9, "A", "").add(10, 19, "", "b").build());
  ASSERT_TRUE(w.ok);
  for (const LocationEntry& e : w.model.locations.entries) {
    EXPECT_FALSE(textOf(w.model, e.countryId).empty() && textOf(w.model, e.areaId).empty());
  }
}

// Real files share location parts (mode 1) and texts (mode 2, area
// redirects); every entry that leads to a shared offset must come out with
// the texts found there, trimmed and filtered like any other.
TEST(ReadSourceTest, SharedPartsAndTextsDecodeLikeTheirFirstUse) {
  const std::pair<std::string, std::string> places[] = {
      {"CN", "Beijing"}, {"CN", " Shanghai "}, {"Drop", "Beijing"}, {"US", "Drop"}, {"CN", ""},
  };
  // The same places after trimming and discarding. They are still five different pairs, which the
  // counts at the end rely on.
  const std::pair<std::string, std::string> want[] = {
      {"CN", "Beijing"}, {"CN", "Shanghai"}, {"", "Beijing"}, {"US", ""}, {"CN", ""},
  };
  B b;
  const uint32_t count = 40;
  for (uint32_t i = 0; i < count; ++i) {
    // The index runs 0, 3, 1, 4, 2 and repeats, so each place is used eight times.
    const auto& p = places[(i * 3) % 5];  // neighbours always differ
    b.add(i * 10, i * 10 + 9, p.first, p.second);
  }
  Walk w = walkBytes(b.build(), "Drop");
  ASSERT_TRUE(w.ok) << w.outcome.detail;
  // One record per entry: the ranges touch, so there are no gaps, and no two neighbours share a
  // location, so nothing merges.
  ASSERT_EQ(w.model.ranges.records.size(), count);
  for (uint32_t i = 0; i < count; ++i) {
    const RangeRecord& r = w.model.ranges.records[i];
    EXPECT_EQ(countryText(w.model, r), want[(i * 3) % 5].first) << i;
    EXPECT_EQ(areaText(w.model, r), want[(i * 3) % 5].second) << i;
  }
  EXPECT_EQ(w.model.locations.entries.size(), 5u);
  EXPECT_EQ(w.model.texts.entries.size(), 5u);  // CN Beijing Shanghai "" US, and no "Drop"
}

// A start must lie above the last end: 9 after 0-9 is already too low. After a range that ends at
// 0xFFFFFFFF no start can pass. The order check has to come before the merge there, because the
// address before 0 wraps to 0xFFFFFFFF and a second range from 0 would seem to continue the first.
TEST(ReadSourceTest, RangesOutOfOrderAreALogicError) {
  struct Case {
    const char* name;
    std::vector<In> in;
  } cases[] = {
      {"overlap", {{0, 9, "A", ""}, {9, 19, "B", ""}}},
      {"repetition", {{0, 9, "A", ""}, {0, 9, "B", ""}}},
      {"descending", {{10, 19, "A", ""}, {0, 9, "B", ""}}},
      {"a later range that ends before it starts", {{0, 9, "A", ""}, {20, 15, "B", ""}}},
      {"a first range that ends before it starts", {{20, 15, "A", ""}, {30, 39, "B", ""}}},
      {"any range after one that reaches the top address",
       {{0, 0xFFFFFFFF, "A", ""}, {5, 9, "B", ""}}},
      {"the same location after the top address",
       {{0, 0xFFFFFFFF, "A", ""}, {0, 0, "A", ""}}},
  };
  for (const Case& c : cases) {
    B b;
    for (const In& e : c.in) b.add(e.start, e.end, e.country, e.area);
    Walk w = walkBytes(b.build());
    EXPECT_EQ(w.outcome.status, SourceStatus::kOutOfOrder) << c.name;
  }
}

// A refusal must still carry the path and the format, and must release the image just as a success
// does.
TEST(ReadSourceTest, RejectedInputsNameThePathAndTheFormat) {
  std::vector<uint8_t> variant;
  {
    B b;
    b.add(0, 9, "A", "");
    // Appended, not joined with +: GCC 12 reports a false overlap
    // (-Wrestrict) in the inlined insert that + makes here.
    std::string body(1, '\x05');
    body += B::text("x");
    body += B::text("y");
    // The hand-made record ends its range at 19 and the entry below starts it at 10, so it fits
    // between two ordinary ranges and the order of the ranges gives no reason to refuse the file.
    uint32_t record = b.putRecord(19, body);
    b.entry(10, record).add(20, 29, "C", "");
    variant = b.build();
  }
  std::vector<uint8_t> damagedRecord;
  {
    B b;
    // The largest offset that three bytes can hold, far past the end of so small a file.
    b.add(0, 9, "A", "").entry(10, 0xFFFFFF);
    damagedRecord = b.build();
  }
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    SourceStatus status;
  } cases[] = {
      {"too short for a header", {1, 2, 3}, SourceStatus::kDamaged},
      {"a single entry", B().add(0, 9, "A", "").build(), SourceStatus::kDamaged},
      {"a record outside the file", damagedRecord, SourceStatus::kDamaged},
      {"a variant record", variant, SourceStatus::kVariant},
  };
  for (const Case& c : cases) {
    Walk w = walkBytes(c.bytes);
    EXPECT_EQ(w.outcome.status, c.status) << c.name;
    EXPECT_EQ(w.outcome.path, "in.dat") << c.name;
    // Three bytes are too few for either format, and such input counts as QQwry. readQqwry leaves
    // the format at its default, which is the value seen here.
    EXPECT_EQ(w.outcome.format, SourceFormat::kQqwry) << c.name;
    // Only data needs checking: sourceImageOf copies into that buffer and never maps a file.
    EXPECT_EQ(w.image.data, nullptr) << c.name;
    EXPECT_EQ(w.image.size, c.bytes.size()) << c.name;
  }
}

// The same release after a successful walk; the size must outlive the bytes.
TEST(ReadSourceTest, ReleasesTheImageAndKeepsItsSize) {
  std::vector<uint8_t> bytes = B().add(0, 9, "A", "").add(10, 19, "B", "").build();
  Walk w = walkBytes(bytes);
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.image.data, nullptr);
  EXPECT_EQ(w.image.size, bytes.size());
}

}  // namespace
}  // namespace gazet
