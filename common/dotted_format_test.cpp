/*
 * Checks the text of addresses at both extremes and with octets of one, two and three digits,
 * since each octet's width sets where the next is written.
 */
#include "common/dotted_format.h"

#include <gtest/gtest.h>

namespace gazet {
namespace {

TEST(DottedFormat, Formats) {
  struct Case {
    uint32_t address;
    const char* text;
  } cases[] = {
      {0, "0.0.0.0"},
      {0xFFFFFFFF, "255.255.255.255"},
      {0x0A000001, "10.0.0.1"},
      {0xCA600001, "202.96.0.1"},
      {0x01096463, "1.9.100.99"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatDottedAddress(c.address), c.text);
}

}  // namespace
}  // namespace gazet
