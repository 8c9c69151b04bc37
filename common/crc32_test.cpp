#include "common/crc32.h"

#include <gtest/gtest.h>

#include <vector>

namespace gazet {
namespace {

TEST(Crc32, KnownValues) {
  EXPECT_EQ(crc32(std::string_view("123456789")), 0xCBF43926u);
  EXPECT_EQ(crc32(std::string_view("")), 0u);
  EXPECT_EQ(crc32(std::string_view("a")), 0xE8B7BE43u);
}

// The tables' sum against the build's crc32 (zlib's on Linux), over every
// length that ends inside or after a slice of eight and at every offset of
// a word: the tail loop, the sliced loop and unaligned loads.
TEST(Crc32, SlicedSumsAsTheBuildsDoes) {
  std::vector<uint8_t> bytes(300);
  uint32_t state = 0x12345678;
  for (uint8_t& b : bytes) {
    state = state * 1664525u + 1013904223u;
    b = uint8_t(state >> 24);
  }
  const ByteSpan all(bytes);
  const std::string_view check = "123456789";
  EXPECT_EQ(crc32Sliced(ByteSpan(reinterpret_cast<const uint8_t*>(check.data()), check.size())), 0xCBF43926u);
  for (size_t offset = 0; offset < 4; ++offset) {
    for (size_t length = 0; length + offset <= 40; ++length) {
      const ByteSpan piece = all.subspan(offset, length);
      EXPECT_EQ(crc32Sliced(piece), crc32(piece)) << "offset " << offset << ", length " << length;
    }
  }
  EXPECT_EQ(crc32Sliced(all), crc32(all));
}

}  // namespace
}  // namespace gazet
