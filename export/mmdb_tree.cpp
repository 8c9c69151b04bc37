#include "export/mmdb_tree.h"

#include <algorithm>
#include <bit>
#include <cassert>

#include "export/mmdb_format.h"

namespace gazet {
namespace {

constexpr Address6 kIpv6First{0, uint64_t(1) << 32};  // ::1:0:0, just past ::/96
constexpr Address6 kAfterMapped = successor(kMappedLast);
// Interval starts of the IPv6 part that always stay: where it begins, and
// both sides of ::ffff:0:0/96, which holds no data of its own.
constexpr Address6 kBounds[] = {kIpv6First, kMappedFirst, kAfterMapped};

unsigned leadingZeros(Address6 a) {
  return a.high != 0 ? unsigned(std::countl_zero(a.high)) : 64 + unsigned(std::countl_zero(a.low));
}
unsigned trailingZeros(Address6 a) {
  return a.low != 0 ? unsigned(std::countr_zero(a.low)) : 64 + unsigned(std::countr_zero(a.high));
}
Address6 exclusiveOr(Address6 a, Address6 b) { return {a.high ^ b.high, a.low ^ b.low}; }
Address6 difference(Address6 a, Address6 b) {  // a - b, for a >= b
  return {a.high - b.high - (a.low < b.low ? 1 : 0), a.low - b.low};
}
// The addresses below bit `bits`: the last address of a block of 2^bits.
Address6 lowBits(unsigned bits) {
  if (bits >= 128) return kTopAddress6;
  if (bits >= 64) return {(uint64_t(1) << (bits - 64)) - 1, UINT64_MAX};
  return {0, (uint64_t(1) << bits) - 1};
}
Address6 unite(Address6 a, Address6 b) { return {a.high | b.high, a.low | b.low}; }

// Calls leaf(start, prefixLength, data) for every aligned block of the
// interval from `start` to `last`, in address order: each time the widest
// block that starts aligned at `start` and stays inside.
template <typename Leaf>
void blocksOf(Address6 start, Address6 last, uint32_t data, Leaf& leaf) {
  for (;;) {
    const Address6 span = difference(last, start);
    unsigned bits = span == kTopAddress6 ? 128 : 127 - leadingZeros(successor(span));
    if (start != Address6{}) bits = std::min(bits, trailingZeros(start));
    leaf(start, 128 - bits, data);
    const Address6 blockLast = unite(start, lowBits(bits));
    if (blockLast == last) return;
    start = successor(blockLast);
  }
}

// The same inside ::/96, where addresses are numbers below 2^32.
template <typename Leaf>
void blocksOf4(uint64_t start, uint64_t last, uint32_t data, Leaf& leaf) {
  for (;;) {
    unsigned bits = 63 - unsigned(std::countl_zero(last - start + 1));
    if (start != 0) bits = std::min(bits, unsigned(std::countr_zero(start)));
    leaf(Address6{0, start}, 128 - bits, data);
    const uint64_t blockLast = start + (uint64_t(1) << bits) - 1;
    if (blockLast == last) return;
    start = blockLast + 1;
  }
}

// Every aligned block of every interval, in address order.
template <typename Leaf>
void forEachBlock(MmdbIntervalView intervals, Leaf leaf) {
  const std::span<const MmdbInterval4> v4 = intervals.ipv4;
  for (size_t i = 0; i < v4.size(); ++i) {
    blocksOf4(v4[i].start, i + 1 < v4.size() ? uint64_t(v4[i + 1].start) - 1 : UINT32_MAX, v4[i].data, leaf);
  }
  const std::span<const MmdbInterval> v6 = intervals.ipv6;
  for (size_t i = 0; i < v6.size(); ++i) {
    blocksOf(v6[i].start, i + 1 < v6.size() ? predecessor(v6[i + 1].start) : kTopAddress6, v6[i].data, leaf);
  }
}

}  // namespace

MmdbIntervals::MmdbIntervals() { ipv4_.push_back(MmdbInterval4{0, kMmdbNoData}); }

void MmdbIntervals::reserve(size_t ranges4, size_t ranges6) {
  ipv4_.reserve(2 * ranges4 + 1);
  ipv6_.reserve(2 * ranges6 + std::size(kBounds));
}

// A range that starts where the one before ended leaves no gap: the gap's
// interval takes the range's data, or goes where the interval before has
// that data too.
void MmdbIntervals::push4(uint32_t start, uint32_t data) {
  MmdbInterval4& back = ipv4_.back();
  if (back.start == start) {
    back.data = data;
    if (ipv4_.size() >= 2 && ipv4_[ipv4_.size() - 2].data == data) ipv4_.pop_back();
    return;
  }
  if (back.data != data) ipv4_.push_back(MmdbInterval4{start, data});
}

void MmdbIntervals::addIpv4(uint32_t start, uint32_t end, uint32_t data) {
  push4(start, data);
  if (end != UINT32_MAX) push4(end + 1, kMmdbNoData);
}

void MmdbIntervals::pushBound(Address6 start, uint32_t data) {
  ipv6_.push_back(MmdbInterval{start, start == kMappedFirst ? kMmdbIpv4Alias : data});
  firstMergeable_ = ipv6_.size();
}

// No range crosses a bound, so no data is in force at a bound that no
// range starts at, save the alias of ::ffff:0:0/96 (only the gap behind a
// range reaches ::ffff:0:0: no range starts inside).
void MmdbIntervals::push6(Address6 start, uint32_t data) {
  for (; nextBound_ < std::size(kBounds) && kBounds[nextBound_] <= start; ++nextBound_) {
    if (kBounds[nextBound_] == start) {
      pushBound(start, data);
      ++nextBound_;
      return;
    }
    pushBound(kBounds[nextBound_], kMmdbNoData);
  }
  MmdbInterval& back = ipv6_.back();
  if (back.start == start) {
    back.data = data;
    if (ipv6_.size() > firstMergeable_ && ipv6_[ipv6_.size() - 2].data == data) ipv6_.pop_back();
    return;
  }
  if (back.data != data) ipv6_.push_back(MmdbInterval{start, data});
}

void MmdbIntervals::add6(Address6 start, Address6 end, uint32_t data) {
  push6(start, data);
  if (end != kTopAddress6) push6(successor(end), kMmdbNoData);
}

void MmdbIntervals::addIpv6(Address6 start, Address6 end, uint32_t data) {
  if (end < kIpv6First) return;
  if (start < kIpv6First) start = kIpv6First;
  if (start < kMappedFirst) {
    add6(start, end < kMappedFirst ? end : predecessor(kMappedFirst), data);
  }
  if (end > kMappedLast) add6(start > kMappedLast ? start : kAfterMapped, end, data);
}

MmdbIntervalView MmdbIntervals::finish() {
  for (; nextBound_ < std::size(kBounds); ++nextBound_) pushBound(kBounds[nextBound_], kMmdbNoData);
  return {ipv4_, ipv6_};
}

uint64_t countMmdbNodes(MmdbIntervalView intervals) {
  uint64_t leaves = 0;
  forEachBlock(intervals, [&](Address6, unsigned, uint32_t) { ++leaves; });
  return leaves - 1;
}

// Blocks come in address order, so the path to a block shares its first
// `diverge` nodes with the path to the block before, and the block lies in
// the right subtree of the node at depth `diverge`, where the block before
// lay in the left one. Below that node every new node is reached to the
// left until the block itself; right records are filled when a later
// block diverges there.
void encodeMmdbTree(MmdbIntervalView intervals, uint64_t nodeCount, uint32_t recordSize, uint8_t* tree) {
  const size_t nodeBytes = mmdbNodeBytes(recordSize);
  uint64_t path[128] = {};
  uint64_t nextNode = 0;
  bool firstBlock = true;
  Address6 before;
  uint32_t ipv4Record = 0;
  auto put = [&](uint64_t node, MmdbSide side, uint64_t value) {
    putMmdbRecord(tree + size_t(node) * nodeBytes, recordSize, side, uint32_t(value));
  };
  forEachBlock(intervals, [&](Address6 start, unsigned length, uint32_t data) {
    uint64_t record = data == kMmdbIpv4Alias ? ipv4Record
                      : data == kMmdbNoData  ? nodeCount
                                             : nodeCount + kMmdbSeparatorSize + data;
    unsigned depth = 0;
    if (!firstBlock) {
      const unsigned diverge = leadingZeros(exclusiveOr(before, start));
      put(path[diverge], MmdbSide::kRight, diverge + 1 == length ? record : nextNode);
      depth = diverge + 1;
    }
    for (; depth < length; ++depth) {
      const uint64_t node = nextNode++;
      path[depth] = node;
      put(node, MmdbSide::kLeft, depth + 1 == length ? record : nextNode);
    }
    if (firstBlock) {
      // The block at :: lies in ::/96 (its end is a bound).
      ipv4Record = uint32_t(length == 96 ? record : path[96]);
      firstBlock = false;
    }
    before = start;
  });
  assert(nextNode == nodeCount);
  (void)nodeCount;
}

}  // namespace gazet
