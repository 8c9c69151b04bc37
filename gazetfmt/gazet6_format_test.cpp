// The start and length fields of gazet6.dat records: every length of a
// table of edges round-trips through the shortest field, fields that
// overflow 128 bits are refused, and a start reads the same whether its
// 16 bytes may be read whole or only its own.
#include <gtest/gtest.h>

#include "gazetfmt/gazet6_format.h"

namespace gazet {
namespace {

TEST(Gazet6Length, RoundTripsThroughTheShortestField) {
  struct Case {
    Address6 length;
    size_t fieldSize;
  };
  const Case cases[] = {
      {{0, 0}, 0},
      {{0, 1}, 1},                       // ones 1, no rest
      {{0, 2}, 2},                       // ones 0, rest 2: one byte
      {{0, 0xFF}, 1},                    // a /120
      {{0, 0x1FF}, 1},                   // ones 9
      {{0, 0x2FF}, 2},                   // ones 8, rest 2
      {{0, UINT64_MAX}, 1},              // a /64
      {{1, 0}, 17},                      // 2^64: ones 0, the whole rest
      {{0x0FFFFFFFFFFFFFFF, UINT64_MAX}, 1},  // a /4
      {{0x8000000000000000, 0}, 17},     // 2^127: ones 0, the whole rest
      {{0x7FFFFFFFFFFFFFFF, UINT64_MAX}, 1},
      {{UINT64_MAX, UINT64_MAX}, 1},     // the whole space: ones 128
      {{0xFFFF0000FFFF0000, 0x0000FFFF0000FFFF}, 17},
      {{0, 0xFFFFFFFF00000000}, 9},      // ones 0, rest in 8 bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.length.high << " " << c.length.low);
    uint8_t field[kMaxLength6FieldSize + 8] = {};
    size_t size = 0;
    const uint8_t code = encodeLength6(c.length, field, &size);
    EXPECT_EQ(size, c.fieldSize);
    EXPECT_EQ(length6FieldSize(code), size);
    Address6 back;
    ASSERT_TRUE(decodeLength6(field, code, &back));
    EXPECT_EQ(back, c.length);
  }
}

TEST(Gazet6Length, FieldsPastTheTopAreRefused) {
  struct Case {
    const char* what;
    uint8_t code;
    uint8_t field[17];
  };
  const Case cases[] = {
      {"ones above 128", 1, {129}},
      {"ones 128 with a rest", 2, {128, 1}},
      {"ones 64 with a rest of 2^64", 7, {64, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"ones 65 with the top bit of the low rest", 6, {65, 0, 0, 0, 0, 0, 0, 0, 0x80}},
      {"ones 1 with the top bit of the high rest", 7, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}},
  };
  for (const Case& c : cases) {
    Address6 length;
    EXPECT_FALSE(decodeLength6(c.field, c.code, &length)) << c.what;
  }
}

TEST(Gazet6Start, ReadsTheSameWholeOrByteByByte) {
  const Address6 a{0x20010DB812345678, 0x9ABCDEF011223344};
  uint8_t bytes[16];
  address6ToBytes(a, bytes);
  for (unsigned n = 0; n <= 16; ++n) {
    uint8_t kept[16] = {};
    for (unsigned i = 0; i < n; ++i) kept[i] = bytes[i];
    const Address6 expected = address6FromBytes(kept);
    EXPECT_EQ(getStart6(bytes, n, true), expected) << n;
    EXPECT_EQ(getStart6(bytes, n, false), expected) << n;
  }
}

}  // namespace
}  // namespace gazet
