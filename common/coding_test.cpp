/*
 * Checks the byte order of the little-endian forms and the bounds of the span forms on small local
 * buffers. A round trip alone would pass with any order that writer and reader share, so the
 * fixed-width test also looks at single bytes. The refusals are tried right at the end of the
 * span, where an off-by-one would show.
 */
#include "common/coding.h"

#include <gtest/gtest.h>

namespace gazet {
namespace {

TEST(Coding, FixedWidthRoundTripIsLittleEndian) {
  uint8_t buf[8] = {};
  putU24(buf, 0x123456);
  EXPECT_EQ(buf[0], 0x56);
  EXPECT_EQ(buf[2], 0x12);
  EXPECT_EQ(getU24(buf), 0x123456u);
  putU32(buf, 0xDEADBEEF);
  EXPECT_EQ(buf[0], 0xEF);
  EXPECT_EQ(getU32(buf), 0xDEADBEEFu);
  putU64(buf, 0x0102030405060708ull);
  EXPECT_EQ(buf[0], 0x08);
  EXPECT_EQ(getU64(buf), 0x0102030405060708ull);
}

// GCC 12 unrolls putUVar into this loop and reports a write at buf[4],
// which no width from 0 to 4 makes (-Wstringop-overflow, a false alarm).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
TEST(Coding, VariableWidthCoversZeroToFourBytes) {
  uint8_t buf[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  for (unsigned width = 0; width <= 4; ++width) {
    // The largest value the width holds: 0xFF for 1, 0xFFFFFFFF for 4. The shift is made in 64
    // bits, as shifting a 32-bit 1 by 32 is undefined.
    uint32_t v = width == 0 ? 0 : uint32_t((uint64_t(1) << (8 * width)) - 1);
    putUVar(buf, v, width);
    EXPECT_EQ(getUVar(buf, width), v) << width;
  }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

TEST(Coding, CheckedReadsRefuseFieldsPastTheEnd) {
  const uint8_t bytes[5] = {1, 2, 3, 4, 5};
  ByteSpan span(bytes);
  uint32_t v = 0;
  EXPECT_TRUE(readU24(span, 2, &v));
  EXPECT_EQ(v, 0x050403u);
  EXPECT_FALSE(readU24(span, 3, &v));
  // Here pos + 3 would wrap to 2 and seem to fit; fits compares pos with the size first.
  EXPECT_FALSE(readU24(span, ~uint64_t(0), &v));
  uint8_t b = 0;
  EXPECT_TRUE(readU8(span, 4, &b));
  EXPECT_EQ(b, 5);
  EXPECT_FALSE(readU8(span, 5, &b));
  EXPECT_TRUE(fits(span, 5, 0));  // nothing to read at the very end
  EXPECT_FALSE(fits(span, 6, 0));
}

TEST(Coding, FindTextEndNeedsATerminatorInside) {
  const uint8_t bytes[] = {'a', 'b', 0, 'c'};
  size_t length = 99;
  EXPECT_TRUE(findTextEnd(ByteSpan(bytes), 0, &length));
  EXPECT_EQ(length, 2u);
  EXPECT_TRUE(findTextEnd(ByteSpan(bytes), 2, &length));
  EXPECT_EQ(length, 0u);
  EXPECT_FALSE(findTextEnd(ByteSpan(bytes), 3, &length));
  EXPECT_FALSE(findTextEnd(ByteSpan(bytes), 4, &length));
}

}  // namespace
}  // namespace gazet
