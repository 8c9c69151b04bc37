#include "export/gazet_builder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "export/gazet_writer.h"
#include "export/span_finder.h"
#include "tests/kit/model_builder.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/written_gazet.h"

namespace gazet {
namespace {

// Writes the model as gazet.dat and reads it back as a plain image.
Bytes writeAndReadBack(Model& model, bool useLzma, const TempDir& dir) {
  GazetOutputSettings settings{dir.file(useLzma ? "packed.dat" : "plain.dat"), useLzma};
  EncodedGazet encoded;
  EXPECT_TRUE(encodeGazetRecords(model, &encoded));
  WriteOutcome outcome = writeGazetFile(encoded, model.ranges.validCount, currentBuildTime(), settings);
  EXPECT_TRUE(outcome.written()) << outcome.error;
  Bytes plain;
  EXPECT_TRUE(plainImageOf(readFileBytes(settings.outputPath), &plain));
  return plain;
}

// Ranges whose locations repeat the way real data does: long stretches of
// one place with other places mixed in, some sharing its country or its
// area, some empty; texts that serve as countries and as areas.
Model randomModel(std::mt19937& rng, size_t n) {
  const char* countries[] = {"", "\xd6\xd0\xb9\xfa", "US", "CN", "BJ", "X", "JP"};
  const char* areas[] = {"", "\xb1\xb1\xbe\xa9", "BJ", "CN", "\xb5\xe7\xd0\xc5", "X", "Y", "Z"};
  auto pick = [&](auto& list) { return list[rng() % std::size(list)]; };
  ModelBuilder builder;
  uint32_t next = (rng() % 4 == 0) ? uint32_t(rng() % 1000) : 0;
  builder.startAt(next);
  std::pair<const char*, const char*> dominant{pick(countries), pick(areas)}, previous{"-", "-"};
  const uint32_t sizes[] = {1, 2, 255, 256, 257, 65536, 65537, 1u << 20};
  for (size_t i = 0; i < n; ++i) {
    std::pair<const char*, const char*> loc;
    do {
      uint32_t roll = uint32_t(rng() % 100);
      if (roll < 3) dominant = {pick(countries), pick(areas)};
      if (roll < 50) loc = dominant;
      else if (roll < 65) loc = {dominant.first, pick(areas)};
      else if (roll < 80) loc = {pick(countries), dominant.second};
      else loc = {pick(countries), pick(areas)};
    } while (std::string(loc.first) == previous.first && std::string(loc.second) == previous.second);
    previous = loc;
    uint32_t size = sizes[rng() % std::size(sizes)];
    uint32_t end = (i + 1 == n && rng() % 2 == 0) ? 0xFFFFFFFF : next + size - 1;
    builder.add(end, loc.first, loc.second);
    next = end + 1;
  }
  return builder.take();
}

TEST(GazetBuilder, EveryRangeResolvesToItsTextsPlainAndPacked) {
  std::mt19937 rng(7);
  TempDir dir;
  uint64_t kindsSeen[16] = {};
  for (int round = 0; round < 120; ++round) {
    size_t n = (round % 10 == 0) ? rng() % 20 : 20 + rng() % 400;
    Model model = randomModel(rng, n);
    Bytes plain = writeAndReadBack(model, round % 8 == 0, dir);
    GazetView view;
    ASSERT_TRUE(openGazetView(ByteSpan(plain), &view)) << round;
    std::string first;
    ASSERT_EQ(countWrongAnswers(view, model, &first), 0u) << "round " << round << ", " << first;
    for (uint64_t k = 0; k < view.spanCount + view.detailCount; ++k) {
      IndexEntry e = k < view.spanCount ? view.span(k) : view.detail(k - view.spanCount);
      DecodedRecord r;
      ASSERT_TRUE(decodeRecord(view.recordArea, e.areaOffset, &r));
      EXPECT_EQ(r.head.spanFlag, k < view.spanCount ? 1 : 0);
      ++kindsSeen[r.head.kind];
    }
  }
  // The fixtures reach every kind, also those the real database never has.
  for (int kind = 0; kind < 16; ++kind) EXPECT_GT(kindsSeen[kind], 0u) << "kind " << kind;
}

// Ranges of 10 addresses with a location by letter: the letter is the
// country and "a" the area; '_' is the empty location.
Model lettersModel(std::string_view letters) {
  ModelBuilder builder;
  uint32_t end = 9;
  for (char c : letters) {
    if (c == '_') builder.add(end, "", "");
    else builder.add(end, std::string(1, c), "a");
    end += 10;
  }
  return builder.take();
}

TEST(GazetBuilder, RangesTheirSpanAnswersGetNoDetailRecord) {
  // Positions 0 to 8 are all different, so the first span, of A, forms at
  // position 11 over 3 to 11; the A at 0 lies in front of it and is answered
  // by it, so it needs no record. The last 8 ranges are outside every span.
  Model model = lettersModel("ABCDEFGHIAJA" "KLMNOPQA");
  EncodedGazet encoded;
  ASSERT_TRUE(encodeGazetRecords(model, &encoded));
  ASSERT_EQ(encoded.spanEntries.size(), 1u);
  EXPECT_EQ(encoded.spanEntries[0].start, 30u);
  std::vector<uint32_t> detailStarts;
  for (const IndexEntry& e : encoded.detailEntries) detailStarts.push_back(e.start / 10);
  EXPECT_EQ(detailStarts, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 13, 14, 15, 16, 17, 18, 19}));

  // The address below the span's start gets the span's texts.
  TempDir dir;
  Model written = lettersModel("ABCDEFGHIAJA" "KLMNOPQA");
  Bytes plain = writeAndReadBack(written, false, dir);
  GazetView view;
  ASSERT_TRUE(openGazetView(ByteSpan(plain), &view));
  std::string first;
  EXPECT_EQ(countWrongAnswers(view, written, &first), 0u) << first;
}

TEST(GazetBuilder, ALaterSpanOfAnEarlierSpansLocationIsARecordReference) {
  Model model = lettersModel("ABABABABAB" "CDCDCDCDCD" "ABABABABAB" "EFGHIJKL");
  HugePageVector<Span> spans = findSpans(model.ranges.records);
  EncodedGazet encoded;
  ASSERT_TRUE(encodeGazetRecords(model, &encoded));
  ASSERT_EQ(encoded.spanEntries.size(), spans.size());
  ByteSpan area = ByteSpan(encoded.area.bytes).subspan(encoded.area.base);
  size_t references = 0;
  for (size_t k = 0; k < spans.size(); ++k) {
    DecodedRecord r;
    ASSERT_TRUE(decodeRecord(area, encoded.spanEntries[k].areaOffset, &r));
    bool seenBefore = false;
    for (size_t j = 0; j < k; ++j) seenBefore |= spans[j].locationId == spans[k].locationId;
    EXPECT_EQ(r.head.kind == kRecordRef, seenBefore) << "span " << k;
    references += seenBefore;
  }
  EXPECT_GT(references, 0u);
}

TEST(GazetBuilder, EmptyRangesAreUnknownOrAnsweredByASpanOfTheEmptyLocation) {
  // Gaps inside a span of the empty location need no record; elsewhere they
  // are kind 9.
  Model model = lettersModel("_A_B_C_D_E_F" "A_A_" "GHIJKLMN");
  EncodedGazet encoded;
  ASSERT_TRUE(encodeGazetRecords(model, &encoded));
  ByteSpan area = ByteSpan(encoded.area.bytes).subspan(encoded.area.base);
  DecodedRecord r;
  ASSERT_FALSE(encoded.spanEntries.empty());
  ASSERT_TRUE(decodeRecord(area, encoded.spanEntries[0].areaOffset, &r));
  EXPECT_EQ(r.head.kind, kUnknown);
  for (const IndexEntry& e : encoded.detailEntries) {
    const RangeRecord& range = model.ranges.records[e.start / 10];
    ASSERT_TRUE(decodeRecord(area, e.areaOffset, &r));
    if (range.isEmpty) {
      EXPECT_EQ(r.head.kind, kUnknown) << e.start;
    }
  }
}

}  // namespace
}  // namespace gazet
