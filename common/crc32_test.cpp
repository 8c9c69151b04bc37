#include "common/crc32.h"

#include <gtest/gtest.h>

namespace gazet {
namespace {

TEST(Crc32, KnownValues) {
  EXPECT_EQ(crc32(std::string_view("123456789")), 0xCBF43926u);
  EXPECT_EQ(crc32(std::string_view("")), 0u);
  EXPECT_EQ(crc32(std::string_view("a")), 0xE8B7BE43u);
}

}  // namespace
}  // namespace gazet
