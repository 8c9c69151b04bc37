/*
 * Runs the strict parser over well-formed and malformed texts in one table, checking both the
 * answer and what happens to the output. The malformed ones cover wrong part counts, empty parts,
 * range, leading zeros and stray characters at either end.
 */
#include "common/dotted_strict_parse.h"

#include <gtest/gtest.h>

#include <string>

namespace gazet {
namespace {

TEST(DottedStrictParse, ReadsExactlyFourDecimalParts) {
  struct Case {
    // A std::string keeps its own length, so the last case can carry a NUL as its eighth
    // character.
    std::string text;
    bool ok;
    uint32_t address;
  } cases[] = {
      {"0.0.0.0", true, 0},
      {"255.255.255.255", true, 0xFFFFFFFF},
      {"202.96.0.1", true, 0xCA600001},
      {"1.2.3.4", true, 0x01020304},
      {"10.0.100.9", true, 0x0A006409},
      {"", false, 0},
      {"1.2.3", false, 0},
      {"1.2.3.4.5", false, 0},
      {"1.2.3.", false, 0},
      {".1.2.3", false, 0},
      {"1..2.3", false, 0},
      {"256.1.1.1", false, 0},
      {"1.2.3.256", false, 0},
      {"1.2.3.1000", false, 0},
      {"01.2.3.4", false, 0},
      {"1.2.3.00", false, 0},
      {" 1.2.3.4", false, 0},
      {"1.2.3.4 ", false, 0},
      {"+1.2.3.4", false, 0},
      {"-1.2.3.4", false, 0},
      {"1.2.3.4\n", false, 0},
      {"abc", false, 0},
      {"::1", false, 0},
      {"1.2.3.4x", false, 0},
      {"0x1.2.3.4", false, 0},
      {std::string("1.2.3.4\0", 8), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A pattern that no case expects as an address, so a store on failure would show.
    uint32_t got = 0x5A5A5A5A;
    EXPECT_EQ(parseDottedStrict(c.text, &got), c.ok);
    EXPECT_EQ(got, c.ok ? c.address : 0x5A5A5A5A);  // untouched on failure
  }
}

}  // namespace
}  // namespace gazet
