// The IPv6 table through the library's load: models written by the writer
// (plain and packed), random ones and a table of the tree's edges, answer
// every range's first, middle and last address with the range's texts and
// the bounds of its run, as the reference resolution over the image does.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "export/gazet6_writer.h"
#include "gazetfmt/gazet6_view.h"
#include "library/loaded_data6.h"
#include "tests/kit/gazet6_image_builder.h"
#include "tests/kit/model6_builder.h"
#include "tests/kit/owned_copy.h"
#include "tests/kit/reference6_text.h"
#include "tests/kit/table6_texts.h"

namespace gazet {
namespace {

Address6 middle(Address6 a, Address6 b) {
  const Address6 d = subtractAddress6(b, a);
  Address6 half{d.high >> 1, d.low >> 1 | d.high << 63}, m;
  addAddress6(a, half, &m);
  return m;
}

// Ranges of every shape: prefixes of many lengths, single addresses, runs
// that differ only in their low bits, far-apart odd starts (whole-key
// nodes), places that repeat in stretches (spans) and that share one text
// with their span (inheriting kinds), gaps of the empty location.
Model6 randomModel(uint32_t seed, size_t count) {
  std::mt19937_64 random(seed);
  Model6Builder b;
  Address6 at{};
  const char* countries[] = {"CN", "US", "JP", "", "DE"};
  const char* areas[] = {"", "ISP-A", "ISP-B", "ISP-C"};
  for (size_t i = 0; i + 1 < count; ++i) {
    Address6 length{};
    switch (random() % 6) {
      case 0: length = Address6{0, 0}; break;
      case 1: length = Address6{0, random() % 300}; break;
      case 2: length = Address6{(uint64_t(1) << (random() % 64)) - 1, UINT64_MAX}; break;
      case 3: length = Address6{random() >> (random() % 64), random()}; break;
      case 4: length = Address6{0, (uint64_t(1) << (random() % 64)) - 1}; break;
      default: length = Address6{random() % 16, UINT64_MAX}; break;
    }
    Address6 end;
    if (!addAddress6(at, length, &end) || end == kTopAddress6) break;
    const size_t place = size_t(random() % 3 == 0 ? random() % 20 : i % 4);
    b.add(end, countries[place % 5], areas[(place / 5) % 4]);
    at = successor(end);
  }
  b.add(kTopAddress6, "last", "");
  return b.take();
}

// Every range's first, middle and last address answers the range's texts,
// as the reference over the plain image does, with the bounds of the run
// of ranges of one answer around it; and the batch as one at a time.
void expectEveryRangeAnswered(const Model6& model, bool packed) {
  Bytes image, plainImage;  // the reference reads the plain image
  Gazet6Outcome outcome;
  ASSERT_EQ(assembleGazet6Image(model, packed, 0, nullptr, &image, &outcome), Gazet6Status::kWritten);
  ASSERT_EQ(assembleGazet6Image(model, false, 0, nullptr, &plainImage, &outcome), Gazet6Status::kWritten);
  Gazet6View view;
  ASSERT_TRUE(openGazet6View(ByteSpan(plainImage), &view));
  LoadedData6 loaded;
  ASSERT_EQ(loadGazet6DataFromBytes(ownedCopy(ByteSpan(image)), &loaded), LoadStatus::kLoaded);
  EXPECT_EQ(loaded.recordCount, model.ranges.validCount);
  const auto& ranges = model.ranges.records;
  auto answerOf = [&](const RangeRecord6& r) {
    return r.isEmpty ? std::make_pair(std::string("\xCE\xB4\xD6\xAA\xCA\xFD\xBE\xDD"), std::string())
                     : std::make_pair(std::string(countryText(model, r)), std::string(areaText(model, r)));
  };
  std::vector<Address6> probes;
  for (size_t i = 0, runStart = 0; i < ranges.size(); ++i) {
    const std::pair<std::string, std::string> expected = answerOf(ranges[i]);
    if (i > 0 && answerOf(ranges[i - 1]) != expected) runStart = i;
    size_t runEnd = i;
    while (runEnd + 1 < ranges.size() && answerOf(ranges[runEnd + 1]) == expected) ++runEnd;
    for (Address6 a : {ranges[i].start, middle(ranges[i].start, ranges[i].end), ranges[i].end}) {
      probes.push_back(a);
      const Table6Answer got = table6Answer(loaded.table, a);
      std::pair<std::string, std::string> reference;
      ASSERT_TRUE(referenceTexts6(view, a, &reference));
      ASSERT_EQ(std::make_pair(got.country, got.area), reference) << "range " << i;
      ASSERT_EQ(std::make_pair(got.country, got.area), expected) << "range " << i;
      ASSERT_EQ(got.first, ranges[runStart].start) << "range " << i;
      ASSERT_EQ(got.last, ranges[runEnd].end) << "range " << i;
    }
  }
  size_t differing = 0;
  EXPECT_TRUE(batchAgrees6(loaded.table, probes, &differing)) << "the batch finds another interval for probe "
                                                              << differing;
}

TEST(Table6, AnswersEveryRangeOfRandomModels) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    for (size_t count : {1u, 2u, 5u, 40u, 3000u}) {
      for (bool packed : {false, true}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << " ranges " << count << " packed " << packed);
        expectEveryRangeAnswered(randomModel(seed, count), packed);
      }
    }
  }
}

// The edges of the tree: a /64 that holds a group of a thousand intervals,
// the first of them not at its first address (the group's own tree, and
// the addresses below its first member, which the key before answers);
// a group of one; an interval of the top address alone; the key counts
// around a full leaf and a full inner node.
TEST(Table6, AnswersTheEdgesOfKeysAndGroups) {
  const Address6 net{0x20010DB800000000, 0};
  auto at = [&](uint64_t low) { return Address6{net.high, low}; };
  struct Case {
    const char* what;
    Model6 model;
  };
  std::vector<Case> cases;
  {
    Model6Builder b;
    b.add(predecessor(at(5)), "below", "");
    for (uint64_t i = 0; i < 1000; ++i) b.add(at(5 + 3 * i + 2), i % 7 == 0 ? "seven" : "other", i % 2 ? "odd" : "");
    b.add(kTopAddress6, "above", "");
    cases.push_back({"a group of a thousand from the sixth address", b.take()});
  }
  {
    Model6Builder b;
    b.add(predecessor(at(0x8000)), "below", "");
    b.add(kTopAddress6, "from the middle", "x");
    cases.push_back({"a group of one inside its /64", b.take()});
  }
  {
    Model6Builder b;
    b.add(predecessor(kTopAddress6), "all", "");
    b.add(kTopAddress6, "top", "");
    cases.push_back({"the top address alone", b.take()});
  }
  for (uint64_t keys : {7u, 8u, 63u, 64u, 81u * 7 + 1}) {
    Model6Builder b;
    // Ranges from ::, 2^104, 2 * 2^104, ...: a key each, no group.
    for (uint64_t k = 1; k < keys; ++k) b.add(Address6{(k << 40) - 1, UINT64_MAX}, "k", k % 2 ? "odd" : "even");
    b.add(kTopAddress6, "last", "");
    cases.push_back({"keys around full nodes", b.take()});
  }
  for (const Case& c : cases) {
    for (bool packed : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.what << ", packed " << packed);
      expectEveryRangeAnswered(c.model, packed);
    }
  }
}

}  // namespace
}  // namespace gazet
