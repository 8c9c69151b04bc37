#include "source/model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gazet {
namespace {

TEST(TextPoolTest, InternsEachTextOnceWithDenseIds) {
  InternedTexts pool;
  struct Step {
    std::string_view text;
    uint32_t id;
    uint32_t totalBytes;
  } steps[] = {
      {"", 0, 1},      {"", 0, 1},       {"a", 1, 3},  {"a ", 2, 6},
      {"a", 1, 6},     {"\xB1\xB1", 3, 9}, {"", 0, 9},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(internText(pool, s.text), s.id) << "[" << s.text << "]";
    EXPECT_EQ(pool.totalBytes, s.totalBytes) << "[" << s.text << "]";
  }
  EXPECT_EQ(pool.entries.size(), 4u);
  EXPECT_EQ(findText(pool, "a "), 2u);
  EXPECT_EQ(findText(pool, "b"), IdIndex::kNone);
}

TEST(TextPoolTest, GrowsPastManyTexts) {
  InternedTexts pool;
  for (uint32_t i = 0; i < 5000; ++i) ASSERT_EQ(internText(pool, std::to_string(i)), i);
  for (uint32_t i = 0; i < 5000; ++i) ASSERT_EQ(findText(pool, std::to_string(i)), i);
}

// A copied pool keeps its texts in an arena of its own: it reads the same
// after the original is gone and interns on as the original would.
TEST(TextPoolTest, ACopyOwnsItsTexts) {
  const std::vector<std::string> texts = {"", "CN", std::string(300, 'x'), "BJ"};
  InternedTexts copy;
  {
    InternedTexts original;
    for (const std::string& t : texts) internText(original, t);
    copy = original;
    for (size_t id = 0; id < texts.size(); ++id) {
      if (texts[id].empty()) continue;
      EXPECT_NE(copy.entries[id].text.data(), original.entries[id].text.data()) << id;
    }
  }
  for (uint32_t id = 0; id < texts.size(); ++id) {
    EXPECT_EQ(copy.entries[id].text, texts[id]) << id;
    EXPECT_EQ(findText(copy, texts[id]), id) << id;
  }
  EXPECT_EQ(internText(copy, "SH"), 4u);
  EXPECT_EQ(copy.totalBytes, 1u + 3u + 301u + 3u + 3u);
}

// Pairs are compared text by text: two pairs that would read the same when
// joined around a separator stay two locations.
TEST(LocationTableTest, PairsAreTheirTwoTexts) {
  Model m;
  uint32_t a = internText(m.texts, "A(qz&&vk)");
  uint32_t b = internText(m.texts, "B");
  uint32_t a2 = internText(m.texts, "A");
  uint32_t b2 = internText(m.texts, "(qz&&vk)B");
  EXPECT_EQ(internLocation(m.locations, a, b), 0u);
  EXPECT_EQ(internLocation(m.locations, a2, b2), 1u);
  EXPECT_EQ(internLocation(m.locations, b, a), 2u);
  EXPECT_EQ(internLocation(m.locations, a, b), 0u);
  EXPECT_EQ(internEmptyLocation(m), 3u);
  EXPECT_EQ(internEmptyLocation(m), 3u);
  EXPECT_EQ(m.texts.entries.size(), 5u);
}

}  // namespace
}  // namespace gazet
