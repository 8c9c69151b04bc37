#include "library/zero_byte_map.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace gazet {
namespace {

// The map's length of the text at every position agrees with a byte scan:
// bytes of sizes around the 64-byte blocks, zero bytes sparse and dense,
// texts that cross a block or run off the end unterminated.
TEST(ZeroByteMap, LengthsAgreeWithAByteScan) {
  std::mt19937 rng(3);
  for (size_t size : {1u, 7u, 63u, 64u, 65u, 127u, 128u, 200u, 1000u}) {
    for (unsigned zeroEvery : {2u, 17u, 150u, 100000u}) {
      std::vector<uint8_t> bytes(size);
      for (uint8_t& b : bytes) b = rng() % zeroEvery == 0 ? 0 : uint8_t(1 + rng() % 255);
      ZeroByteMap map;
      ASSERT_TRUE(map.map(ByteSpan(bytes)));
      for (size_t pos = 0; pos < size; ++pos) {
        const void* zero = std::memchr(bytes.data() + pos, 0, size - pos);
        uint32_t length = 0;
        ASSERT_EQ(map.lengthAt(pos, &length), zero != nullptr) << size << " " << pos;
        if (zero != nullptr) {
          EXPECT_EQ(length, static_cast<const uint8_t*>(zero) - (bytes.data() + pos)) << size << " " << pos;
        }
      }
    }
  }
}

}  // namespace
}  // namespace gazet
