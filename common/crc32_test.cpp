#include "common/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace gazet {
namespace {

TEST(Crc32, KnownValues) {
  EXPECT_EQ(crc32(std::string_view("123456789")), 0xCBF43926u);
  EXPECT_EQ(crc32(std::string_view("")), 0u);
  EXPECT_EQ(crc32(std::string_view("a")), 0xE8B7BE43u);
}

// zlib's CRC-32 is the one the format names: every length up to a few folds
// (the short inputs take the table path, the longer ones the folding and a
// tail), at every offset of a 16-byte line, and a large input.
TEST(Crc32, AgreesWithZlib) {
  std::mt19937 rng(7);
  std::vector<uint8_t> bytes(1 << 20);
  for (uint8_t& b : bytes) b = uint8_t(rng());
  auto zlibCrc = [](const uint8_t* p, size_t n) {
    return uint32_t(::crc32(::crc32(0L, Z_NULL, 0), p, uInt(n)));
  };
  for (size_t offset = 0; offset < 16; ++offset) {
    for (size_t n = 0; n <= 300; ++n) {
      ASSERT_EQ(crc32(ByteSpan(bytes.data() + offset, n)), zlibCrc(bytes.data() + offset, n))
          << "offset " << offset << " length " << n;
    }
  }
  EXPECT_EQ(crc32(ByteSpan(bytes)), zlibCrc(bytes.data(), bytes.size()));
  std::vector<uint8_t> zeros(4096, 0), ones(4096, 0xFF);
  EXPECT_EQ(crc32(ByteSpan(zeros)), zlibCrc(zeros.data(), zeros.size()));
  EXPECT_EQ(crc32(ByteSpan(ones)), zlibCrc(ones.data(), ones.size()));
}

}  // namespace
}  // namespace gazet
