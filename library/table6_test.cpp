// The IPv6 table through the library's load: models written by the writer
// (plain and packed) answer every range's first, middle and last address
// with the range's texts and bounds around it, as the reference resolution
// over the image does; and the tree's node forms (steps, whole keys) meet
// in one table.
#include <gtest/gtest.h>

#include <random>
#include <string>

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
    const size_t place = random() % 3 == 0 ? random() % 20 : i % 4;
    b.add(end, countries[place % 5], areas[(place / 5) % 4]);
    at = successor(end);
  }
  b.add(kTopAddress6, "last", "");
  return b.take();
}

TEST(Table6, AnswersEveryRangeOfWrittenModels) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    for (size_t count : {1u, 2u, 5u, 40u, 3000u}) {
      for (bool packed : {false, true}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << " ranges " << count << " packed " << packed);
        const Model6 model = randomModel(seed, count);
        Bytes image;
        Gazet6Outcome outcome;
        ASSERT_EQ(assembleGazet6Image(model, packed, 0, nullptr, &image, &outcome), Gazet6Status::kWritten);
        Gazet6View view;
        Bytes plainImage;  // the reference reads the plain image
        ASSERT_EQ(assembleGazet6Image(model, false, 0, nullptr, &plainImage, &outcome), Gazet6Status::kWritten);
        ASSERT_TRUE(openGazet6View(ByteSpan(plainImage), &view));
        LoadedData6 loaded;
        ASSERT_EQ(loadGazet6DataFromBytes(ownedCopy(ByteSpan(image)), &loaded), LoadStatus::kLoaded);
        EXPECT_EQ(loaded.recordCount, model.ranges.validCount);
        for (const RangeRecord6& r : model.ranges.records) {
          const std::string country(countryText(model, r)), area(areaText(model, r));
          for (Address6 a : {r.start, middle(r.start, r.end), r.end}) {
            const Table6Answer got = table6Answer(loaded.table, a);
            std::pair<std::string, std::string> expected;
            ASSERT_TRUE(referenceTexts6(view, a, &expected));
            EXPECT_EQ(std::make_pair(got.country, got.area), expected);
            if (!r.isEmpty) {
              EXPECT_EQ(std::make_pair(got.country, got.area), std::make_pair(country, area));
            }
            EXPECT_LE(got.first, r.start);
            EXPECT_GE(got.last, r.end);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace gazet
