/*
 * Checks the byte-level encoders against literal bytes, then the two structures built on them: the
 * data section that shares equal values and the intervals that the search tree is cut from. The
 * encoder cases sit in tables of input and expected bytes, chosen on both sides of each change of
 * form. The data section is compared as one whole byte string, so the placement of every field
 * counts as well as its content. The tree is judged by its node count alone; no tree is encoded
 * here.
 */
#include "export/mmdb_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/mmdb_data.h"
#include "export/mmdb_tree.h"

namespace gazet {
namespace {

// The examples of the format's own description, and the bounds between the
// forms of a size and of a pointer.
TEST(MmdbFormat, ControlBytesPointersAndNumbers) {
  struct Case {
    const char* name;
    Bytes bytes;
    Bytes want;
  };
  // Each field is also measured with the matching size function, since the predicted and the
  // written length must agree for offsets worked out beforehand to hold.
  auto control = [](MmdbType type, uint32_t size) {
    Bytes out;
    appendMmdbControl(out, type, size);
    EXPECT_EQ(out.size(), mmdbControlSize(type, size));
    return out;
  };
  auto pointer = [](uint64_t offset) {
    Bytes out;
    appendMmdbPointer(out, offset);
    EXPECT_EQ(out.size(), mmdbPointerSize(offset));
    return out;
  };
  // Here the size is the number of payload bytes left after leading zeros are dropped: 0x0102
  // takes two, and 2^32 takes five.
  auto number = [](MmdbType type, uint64_t value) {
    Bytes out;
    appendMmdbUint(out, type, value);
    return out;
  };
  // Long sizes store the rest above a base: 80 is 29 + 0x33, 13392 is 285 + 0x3333 and 3421264 is
  // 65821 + 0x333333. Pointers do likewise: 2048 is the base of the three-byte form and so reads
  // as zeros, while 526335 - 2048 = 0x7FFFF fills its 19 bits. The five-byte form has no base, so
  // 134744064 appears as plain 0x08080800.
  const Case cases[] = {
      {"string of 2", control(MmdbType::kString, 2), {0x42}},
      {"string of 28", control(MmdbType::kString, 28), {0x5C}},
      {"string of 29", control(MmdbType::kString, 29), {0x5D, 0x00}},
      {"string of 80", control(MmdbType::kString, 80), {0x5D, 0x33}},
      {"string of 285", control(MmdbType::kString, 285), {0x5E, 0x00, 0x00}},
      {"string of 13392", control(MmdbType::kString, 13392), {0x5E, 0x33, 0x33}},
      {"string of 3421264", control(MmdbType::kString, 3421264), {0x5F, 0x33, 0x33, 0x33}},
      {"largest field", control(MmdbType::kString, kMmdbMaxFieldSize), {0x5F, 0xFF, 0xFF, 0xFF}},
      {"map of 9", control(MmdbType::kMap, 9), {0xE9}},
      {"array of 1 (extended)", control(MmdbType::kArray, 1), {0x01, 0x04}},
      {"array of 30 (extended)", control(MmdbType::kArray, 30), {0x1D, 0x04, 0x01}},
      {"uint16 0", number(MmdbType::kUint16, 0), {0xA0}},
      {"uint16 0x0102", number(MmdbType::kUint16, 0x0102), {0xA2, 0x01, 0x02}},
      {"uint32 200", number(MmdbType::kUint32, 200), {0xC1, 0xC8}},
      {"uint64 2^32", number(MmdbType::kUint64, uint64_t(1) << 32), {0x05, 0x02, 0x01, 0, 0, 0, 0}},
      {"pointer 0", pointer(0), {0x20, 0x00}},
      {"pointer 2047", pointer(2047), {0x27, 0xFF}},
      {"pointer 2048", pointer(2048), {0x28, 0x00, 0x00}},
      {"pointer 526335", pointer(526335), {0x2F, 0xFF, 0xFF}},
      {"pointer 526336", pointer(526336), {0x30, 0x00, 0x00, 0x00}},
      {"pointer 134744063", pointer(134744063), {0x37, 0xFF, 0xFF, 0xFF}},
      {"pointer 134744064", pointer(134744064), {0x38, 0x08, 0x08, 0x08, 0x00}},
      {"pointer 2^32 - 1", pointer(UINT32_MAX), {0x38, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.bytes, c.want) << c.name;
}

TEST(MmdbFormat, RecordSizesAndNodeLayouts) {
  // The argument is the largest value to be held, not a count, so 2^24 - 1 still fits 24 bits and
  // 2^24 is the first that needs 28.
  EXPECT_EQ(mmdbRecordSizeFor((1u << 24) - 1), 24u);
  EXPECT_EQ(mmdbRecordSizeFor(1u << 24), 28u);
  EXPECT_EQ(mmdbRecordSizeFor((1u << 28) - 1), 28u);
  EXPECT_EQ(mmdbRecordSizeFor(1u << 28), 32u);
  EXPECT_EQ(mmdbRecordSizeFor(UINT32_MAX), 32u);
  EXPECT_EQ(mmdbRecordSizeFor(uint64_t(1) << 32), 0u);
  struct Case {
    uint32_t recordSize, left, right;
    Bytes want;
  } cases[] = {
      {24, 0x123456, 0xABCDEF, {0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF}},
      // The top four bits of both records share the middle byte, the left's high.
      {28, 0xA123456, 0xB654321, {0x12, 0x34, 0x56, 0xAB, 0x65, 0x43, 0x21}},
      {32, 0x01020304, 0xA0B0C0D0, {0x01, 0x02, 0x03, 0x04, 0xA0, 0xB0, 0xC0, 0xD0}},
  };
  for (const Case& c : cases) {
    // Either record may be written first; the other stays.
    for (bool leftFirst : {true, false}) {
      // The filler is neither all zeros nor all ones, so a writer that merely ORs its bits in, or
      // leaves some untouched, fails the comparison. For 28 bits this matters most in the middle
      // byte, where each write may change only its own half.
      Bytes node(mmdbNodeBytes(c.recordSize), 0x5A);
      const MmdbSide first = leftFirst ? MmdbSide::kLeft : MmdbSide::kRight;
      const MmdbSide second = leftFirst ? MmdbSide::kRight : MmdbSide::kLeft;
      putMmdbRecord(node.data(), c.recordSize, first, leftFirst ? c.left : c.right);
      putMmdbRecord(node.data(), c.recordSize, second, leftFirst ? c.right : c.left);
      EXPECT_EQ(node, c.want) << c.recordSize << (leftFirst ? " left first" : " right first");
    }
  }
}

std::string stored(const MmdbDataSection& data) {
  return std::string(data.bytes().begin(), data.bytes().end());
}

// A value stored again is the offset of its first copy; a value inside a
// later one is a pointer where that is shorter than a copy.
TEST(MmdbDataSection, StoresEachValueOnceAndPointsWhereShorter) {
  MmdbDataSection data;
  using Pair = MmdbDataSection::Pair;
  const Pair first[] = {{data.string("k"), data.string("long text")}};
  const Pair again[] = {{data.string("k"), data.string("long text")}};
  const Pair second[] = {{data.string("k2"), data.string("long text")}, {data.string("e"), data.map({})}};
  // The first map takes 13 bytes: one control byte, two for "k" and ten for "long text", whose
  // field therefore begins at offset 3. That is the target of the pointer 0x20 0x03 in the second
  // map, which itself starts at 13.
  const uint64_t at = data.store(data.map(first));
  EXPECT_EQ(data.store(data.map(again)), at);
  const uint64_t secondAt = data.store(data.map(second));
  // A pointer to a low offset takes two bytes, so it replaces the ten of "long text" but gains
  // nothing on the two of "e" or the single byte of the empty map.
  EXPECT_EQ(stored(data), std::string("\xE1\x41k\x49long text") +
                              "\xE2\x42k2\x20\x03"  // "long text" through a pointer
                              "\x41" "e\xE0");      // "e" and the empty map copied
  EXPECT_EQ(at, 0u);
  EXPECT_EQ(secondAt, 13u);
  EXPECT_FALSE(data.tooLarge());
}

// Neighbours with the same data are one interval, so the tree has the
// leaves of the merged range only.
TEST(MmdbTree, NeighboursWithTheSameDataShareLeaves) {
  // Ranges are given as their last address and data, each starting right behind the one before.
  // After 0xFFFFFFFF the start wraps to 0, which is harmless because that range is the last of its
  // list.
  auto nodes = [](std::vector<std::pair<uint32_t, uint32_t>> ranges) {
    MmdbIntervals intervals;
    uint32_t start = 0;
    for (auto [end, data] : ranges) {
      intervals.addIpv4(start, end, data);
      start = end + 1;
    }
    return countMmdbNodes(intervals.finish());
  };
  const uint64_t one = nodes({{0xFFFFFFFF, 7}});
  // Split at 0x80000000, the IPv4 block becomes two halves. With equal data they merge back into
  // one leaf; with different data there is one leaf more and hence one node more. Having no data
  // counts as a value of its own here, so it splits the block too.
  EXPECT_EQ(nodes({{0x7FFFFFFF, 7}, {0xFFFFFFFF, 7}}), one);
  EXPECT_EQ(nodes({{0x7FFFFFFF, 7}, {0xFFFFFFFF, 8}}), one + 1);
  EXPECT_EQ(nodes({{0x7FFFFFFF, 7}, {0xFFFFFFFF, kMmdbNoData}}), one + 1);
}

}  // namespace
}  // namespace gazet
