/*
 * Checks both directions of the lossy conversion with tables of texts, their expected bytes and,
 * towards GBK, the count of replacements. One converter serves all rows of the first table, so
 * later rows run on a cache that earlier ones filled.
 */
#include "common/lossy_gbk.h"

#include <gtest/gtest.h>

#include <string>

namespace gazet {
namespace {

TEST(LossyGbk, ConvertsWhatGbkHasAndCountsWhatBecameAQuestionMark) {
  // Some literals are split because a hex escape takes in following hex digits: "\xA7a" would be
  // read as one escape. In the last row FF, E4 and B8 count separately, which makes 3.
  struct Case {
    const char* name;
    std::string utf8;
    std::string gbk;
    uint32_t replaced;
  } cases[] = {
      {"empty", "", "", 0},
      {"ASCII as it is", "CZ88.NET 1", "CZ88.NET 1", 0},
      {"Chinese", "北京市", "\xB1\xB1\xBE\xA9\xCA\xD0", 0},
      {"the en dash that joins place names", "中国–北京", "\xD6\xD0\xB9\xFA\xA8\x43\xB1\xB1\xBE\xA9", 0},
      {"a letter GBK lacks, each time it comes", "Fran\xC3\xA7" "a\xC3\xA7", "Fran?a?", 2},
      {"a look-alike is no form", "\xE3\x83\xBB", "?", 1},
      {"above U+FFFF", "a\xF0\x9F\x98\x80" "b", "a?b", 1},
      {"ill-formed bytes", "\xFF" "a\xE4\xB8", "?a??", 3},
  };
  LossyGbk converter;  // one converter for all: what it remembers must not leak between texts
  for (const Case& c : cases) {
    // The prefix shows that append adds to the string and leaves what it held.
    std::string out = "kept:";
    EXPECT_EQ(converter.append(c.utf8, &out), c.replaced) << c.name;
    EXPECT_EQ(out, "kept:" + c.gbk) << c.name;
  }
}

TEST(LossyGbk, GbkIntoUtf8KeepsEveryCharacterAndMarksEveryStrayByte) {
  struct Case {
    const char* name;
    std::string gbk;
    std::string utf8;
  } cases[] = {
      {"empty", "", ""},
      {"GBK throughout, in one conversion", "CZ88.NET \xB1\xB1\xBE\xA9\xA8\x43", "CZ88.NET 北京–"},
      {"a lead byte cut off at the end", "\xB1\xB1\xBE", "北\xEF\xBF\xBD"},
      {"a lead byte before a digit keeps the digit", "\xB1" "1\xBE\xA9", "\xEF\xBF\xBD" "1京"},
      {"bytes that begin no character", "\xFF\xFF" "x", "\xEF\xBF\xBD\xEF\xBF\xBD" "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(gbkToUtf8Lossy(c.gbk), c.utf8) << c.name;
}

}  // namespace
}  // namespace gazet
