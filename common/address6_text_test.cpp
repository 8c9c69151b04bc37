/*
 * Checks the parser and the formatter against tables of addresses and their texts. The first test
 * feeds accepted and refused spellings to the parser and looks at both its verdict and what it did
 * to the output. The second compares each formatted text and its length with the expected row,
 * then parses that text again, so the two functions must also agree with each other.
 */
#include "common/address6_text.h"

#include <gtest/gtest.h>

#include <string>

namespace gazet {
namespace {

constexpr Address6 a6(uint64_t high, uint64_t low) { return Address6{high, low}; }

// The forms of RFC 4291 2.2 and the examples of RFC 5952.
TEST(Address6Text, ReadsEveryFormOfRfc4291AndNothingElse) {
  // The rows sit in pairs around the limits. "1:2:3:4:5:6:7::" is accepted because its gap stands
  // for one group, while "1:2:3:4::5:6:7:8" already has eight groups and leaves the gap nothing to
  // stand for.
  struct Case {
    // A std::string rather than a C string, so that a row can hold a NUL inside its length: "::1"
    // with a NUL is passed as four bytes.
    std::string text;
    bool ok;
    // Refused rows leave this empty; the loop doesn't read it for them.
    Address6 address;
  } cases[] = {
      {"2001:DB8:0:0:8:800:200C:417A", true, a6(0x20010DB800000000, 0x00080800200C417A)},
      {"2001:db8::8:800:200c:417a", true, a6(0x20010DB800000000, 0x00080800200C417A)},
      {"FF01::101", true, a6(0xFF01000000000000, 0x101)},
      {"::1", true, a6(0, 1)},
      {"::", true, a6(0, 0)},
      {"1::", true, a6(0x0001000000000000, 0)},
      {"0:0:0:0:0:0:0:0", true, a6(0, 0)},
      {"0000:0000:0000:0000:0000:0000:0000:0001", true, a6(0, 1)},
      {"1:2:3:4:5:6:7::", true, a6(0x0001000200030004, 0x0005000600070000)},
      {"::2:3:4:5:6:7:8", true, a6(0x0000000200030004, 0x0005000600070008)},
      {"1:2:3:4:5:6:7:8", true, a6(0x0001000200030004, 0x0005000600070008)},
      {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", true, kTopAddress6},
      {"0:0:0:0:0:0:13.1.68.3", true, a6(0, 0x0D014403)},
      {"::13.1.68.3", true, a6(0, 0x0D014403)},
      {"0:0:0:0:0:FFFF:129.144.52.38", true, a6(0, 0x0000FFFF81903426)},
      {"::ffff:129.144.52.38", true, a6(0, 0x0000FFFF81903426)},
      {"::FFFF:0.0.0.0", true, kMappedFirst},
      {"1:2:3:4:5:6:1.2.3.4", true, a6(0x0001000200030004, 0x0005000601020304)},
      {"1::5:6:1.2.3.4", true, a6(0x0001000000000000, 0x0005000601020304)},
      {"2400:3200::1", true, a6(0x2400320000000000, 1)},
      // refused
      {"", false, {}},
      {":", false, {}},
      {":::", false, {}},
      {"1:::2", false, {}},
      {"1::2::3", false, {}},
      {":1::2", false, {}},
      {"1::2:", false, {}},
      {":1:2:3:4:5:6:7:8", false, {}},
      {"1:2:3:4:5:6:7:8:", false, {}},
      {"1:2:3:4:5:6:7", false, {}},
      {"1:2:3:4:5:6:7:8:9", false, {}},
      {"1:2:3:4:5:6:7:8::", false, {}},
      {"::1:2:3:4:5:6:7:8", false, {}},
      {"1:2:3:4::5:6:7:8", false, {}},
      {"00000::1", false, {}},
      {"1:2:3:4:5:6:7:00008", false, {}},
      {"12345::", false, {}},
      {"g::1", false, {}},
      {"fe80::1%eth0", false, {}},
      {"fe80::1%1", false, {}},
      {"[::1]", false, {}},
      {"::1/128", false, {}},
      {" ::1", false, {}},
      {"::1 ", false, {}},
      {"::1\n", false, {}},
      {std::string("::1\0", 4), false, {}},
      {"+1::", false, {}},
      {"0x1::", false, {}},
      {"1.2.3.4", false, {}},
      {"::1.2.3", false, {}},
      {"::1.2.3.4.5", false, {}},
      {"::256.1.1.1", false, {}},
      {"::01.2.3.4", false, {}},
      {"::1.2.3.4:5", false, {}},
      {"::1.2.3.4::", false, {}},
      {"1.2.3.4::", false, {}},
      {"::ffff:a.2.3.4", false, {}},
      {"1:2:3:4:5:6:7:1.2.3.4", false, {}},
      {"1:2:3:4:5:6:7::1.2.3.4", false, {}},
      {"::ffff:1.2.3.4.", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // No accepted row has this value and both halves are nonzero, so a parser that stored or
    // cleared anything before refusing would show.
    const Address6 untouched{0x5A5A, 0xA5A5};
    Address6 got = untouched;
    EXPECT_EQ(parseAddress6(c.text.data(), c.text.size(), &got), c.ok);
    EXPECT_EQ(got, c.ok ? c.address : untouched);
  }
  Address6 got;
  // A null pointer is refused before it is used. The "" row above is a different path: its pointer
  // is valid, and it fails because no group and no gap were read.
  EXPECT_FALSE(parseAddress6(nullptr, 0, &got));
}

// Rows with several zero runs pin the choice between them. In "2001:db8:0:1::1:1" the single zero
// stays and the run of two is shortened; in "::fffe:0:0" the run of five wins and the later pair
// is written out. That last address lies just below the mapped prefix, so it must stay in hex.
TEST(Address6Text, WritesTheOneFormOfRfc5952) {
  struct Case {
    Address6 address;
    std::string text;
  } cases[] = {
      {a6(0x20010DB800000000, 0x0000000000000001), "2001:db8::1"},
      {a6(0x20010DB800000002, 0x0001000100010001), "2001:db8:0:2:1:1:1:1"},  // one zero group stays
      {a6(0x20010DB800000001, 0x0000000000010001), "2001:db8:0:1::1:1"},      // the longest run
      {a6(0x20010DB800000000, 0x0001000000000001), "2001:db8::1:0:0:1"},      // the first of equal runs
      {a6(0x20010DB8AAAA0000, 0x00000000BBBB0000), "2001:db8:aaaa::bbbb:0"},
      {a6(0x20010DB800AA0000, 0), "2001:db8:aa::"},
      {a6(0, 0), "::"},
      {a6(0, 1), "::1"},
      {a6(0x0001000000000000, 0), "1::"},
      {kTopAddress6, "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
      {a6(0x000100020003000A, 0x000B000C000D00EF), "1:2:3:a:b:c:d:ef"},
      {a6(0, 0x0000FFFF81903426), "::ffff:129.144.52.38"},
      {kMappedFirst, "::ffff:0.0.0.0"},
      {kMappedLast, "::ffff:255.255.255.255"},
      {a6(0, 0x0D014403), "::d01:4403"},        // not a mapped address: hex
      {a6(0, 0x0000FFFE00000000), "::fffe:0:0"},
      {a6(0, 0x0001FFFF00000000), "::1:ffff:0:0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Left uninitialised, so the NUL that ends the text has to come from the formatter.
    char out[kAddress6TextSize];
    const size_t length = formatAddress6(c.address, out);
    EXPECT_EQ(std::string(out), c.text);
    // The text above is read up to its NUL, so this separately holds the returned length to the
    // same end.
    EXPECT_EQ(length, c.text.size());
    Address6 back;
    // A failed parse ends the test here, since back would hold no parsed address to compare.
    ASSERT_TRUE(parseAddress6(out, length, &back));
    EXPECT_EQ(back, c.address);
  }
}

}  // namespace
}  // namespace gazet
