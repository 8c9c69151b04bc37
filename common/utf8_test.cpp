#include "common/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace gazet {
namespace {

TEST(Utf8, AcceptsOnlyWellFormedSequences) {
  struct Case {
    const char* name;
    std::string bytes;
    bool valid;
  } cases[] = {
      {"empty", "", true},
      {"ASCII with a tab", "a\tb", true},
      {"two, three and four bytes", "\xC3\xA7\xE4\xB8\xAD\xF0\x9F\x98\x80", true},
      {"the last character", "\xF4\x8F\xBF\xBF", true},
      {"a stray continuation byte", "a\x80", false},
      {"cut at the end", "\xE4\xB8", false},
      {"a continuation byte missing inside", "\xE4\x41\xAD", false},
      {"overlong two bytes", "\xC0\xAF", false},
      {"overlong three bytes", "\xE0\x80\xAF", false},
      {"overlong four bytes", "\xF0\x80\x80\xAF", false},
      {"a surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"a byte that begins nothing", "\xFF", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.name;
}

TEST(Utf8, DecodesEachCharacterAndStepsOverIllFormedBytes) {
  const std::string bytes = "a\xC3\xA7\xE2\x80\x93\xF0\x9F\x98\x80\xFF\xE4\xB8";
  std::u32string decoded;
  for (size_t at = 0; at < bytes.size();) decoded.push_back(nextUtf8Character(bytes, &at));
  EXPECT_EQ(decoded, (std::u32string{U'a', 0xE7, 0x2013, 0x1F600, 0xFFFD, 0xFFFD, 0xFFFD}));
}

}  // namespace
}  // namespace gazet
