#include "library/dotted_lenient_parse.h"

#include <gtest/gtest.h>

#include "tests/kit/address.h"

namespace gazet {
namespace {

TEST(DottedLenientParse, ConvertsWithoutValidating) {
  struct Case {
    const char* text;
    uint32_t address;
  } cases[] = {
      {"202.96.0.1", ip(202, 96, 0, 1)},
      {"", 0},
      {nullptr, 0},
      {"1.2.3.4.5", ip(2, 3, 4, 5)},      // only the last four parts remain
      {"256.1.1.1", ip(0, 1, 1, 1)},      // a part counts modulo 256
      {"10.1", ip(0, 0, 10, 1)},          // fewer parts: a smaller number
      {"255.255.255.255", 0xFFFFFFFF},
      {"1..2", ip(0, 1, 0, 2)},
      {"a", uint8_t('a' - 48)},           // any other character counts with its code - 48
      {" 1", uint8_t((uint8_t(' ' - 48) * 10) + 1)},
      {"\xB0", uint8_t(0xB0 - 48)},       // bytes above 127 count unsigned
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseDottedLenient(c.text), c.address) << (c.text ? c.text : "(null)");
  }
}

}  // namespace
}  // namespace gazet
