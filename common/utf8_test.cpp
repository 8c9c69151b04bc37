#include "common/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// isValidUtf8 steps a machine; utf8SequenceLength (which the decoder
// uses) states the rules one sequence at a time. They must agree on every
// string of one or two bytes and, past the second byte, on the bytes at the
// edges of each class (the second byte is where the overlong, surrogate
// and U+10FFFF bounds lie).
TEST(Utf8, TheCheckAgreesWithTheSequenceRules) {
  const auto bySequences = [](const std::string& s) {
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    for (size_t at = 0; at < s.size();) {
      const size_t n = utf8SequenceLength(p + at, s.size() - at);
      if (n == 0) return false;
      at += n;
    }
    return true;
  };
  const char edges[] = {'\x00', '\x7F', '\x80', '\x8F', '\x90',
                        '\x9F', '\xA0', '\xBF', '\xC0', '\xFF'};
  std::vector<std::string> failed;
  const auto check = [&](std::string s) {
    if (isValidUtf8(s) != bySequences(s) && failed.size() < 10) failed.push_back(s);
  };
  for (unsigned a = 0; a < 256; ++a) {
    check({char(a)});
    for (unsigned b = 0; b < 256; ++b) {
      check({char(a), char(b)});
      for (char c : edges) {
        check({char(a), char(b), c});
        if (a < 0xF0) continue;
        for (char d : edges) check({char(a), char(b), c, d});
      }
    }
  }
  EXPECT_TRUE(failed.empty()) << failed.size() << " strings, the first of " << failed[0].size()
                              << " bytes";
}

TEST(Utf8, DecodesEachCharacterAndStepsOverIllFormedBytes) {
  const std::string bytes = "a\xC3\xA7\xE2\x80\x93\xF0\x9F\x98\x80\xFF\xE4\xB8";
  std::u32string decoded;
  for (size_t at = 0; at < bytes.size();) decoded.push_back(nextUtf8Character(bytes, &at));
  EXPECT_EQ(decoded, (std::u32string{U'a', 0xE7, 0x2013, 0x1F600, 0xFFFD, 0xFFFD, 0xFFFD}));
}

}  // namespace
}  // namespace gazet
