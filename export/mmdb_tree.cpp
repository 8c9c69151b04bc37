#include "export/mmdb_tree.h"

#include <algorithm>
#include <bit>
#include <cassert>

#include "export/mmdb_format.h"

namespace gazet {
namespace {

constexpr Address6 kIpv6First{0, uint64_t(1) << 32};  // ::1:0:0, just past ::/96
constexpr Address6 kAfterMapped = successor(kMappedLast);
// Interval starts that always stay: where the IPv4 part ends, and both
// sides of ::ffff:0:0/96, which holds no data of its own.
constexpr Address6 kBounds[] = {kIpv6First, kMappedFirst, kAfterMapped};

bool isBound(Address6 a) {
  return a == Address6{} || a == kIpv6First || a == kMappedFirst || a == kAfterMapped;
}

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

// Calls leaf(start, prefixLength, data) for every aligned block of every
// interval, in address order.
template <typename Leaf>
void forEachBlock(std::span<const MmdbInterval> intervals, Leaf leaf) {
  for (size_t i = 0; i < intervals.size(); ++i) {
    const Address6 last = i + 1 < intervals.size() ? predecessor(intervals[i + 1].start) : kTopAddress6;
    for (Address6 start = intervals[i].start;;) {
      const Address6 span = difference(last, start);
      // The widest block that starts aligned at `start` and stays inside.
      unsigned bits = span == kTopAddress6 ? 128 : 127 - leadingZeros(successor(span));
      if (start != Address6{}) bits = std::min(bits, trailingZeros(start));
      leaf(start, 128 - bits, intervals[i].data);
      const Address6 blockLast = unite(start, lowBits(bits));
      if (blockLast == last) break;
      start = successor(blockLast);
    }
  }
}

}  // namespace

MmdbIntervals::MmdbIntervals() { intervals_.push_back(MmdbInterval{Address6{}, kMmdbNoData}); }

// No range crosses a bound, so no data is in force at a bound that no
// range starts at, save the alias of ::ffff:0:0/96.
void MmdbIntervals::pushBoundsBelow(Address6 start) {
  for (; nextBound_ < std::size(kBounds) && kBounds[nextBound_] < start; ++nextBound_) {
    const bool mapped = kBounds[nextBound_] == kMappedFirst;
    intervals_.push_back(MmdbInterval{kBounds[nextBound_], mapped ? kMmdbIpv4Alias : kMmdbNoData});
  }
}

void MmdbIntervals::push(Address6 start, uint32_t data) {
  pushBoundsBelow(start);
  // Only the gap behind a range reaches ::ffff:0:0 (no range starts inside).
  if (start == kMappedFirst) data = kMmdbIpv4Alias;
  if (nextBound_ < std::size(kBounds) && kBounds[nextBound_] == start) ++nextBound_;
  const bool bound = isBound(start);
  MmdbInterval& back = intervals_.back();
  if (back.start == start) {
    // The no-data interval that the range before left behind it.
    back.data = data;
    if (!bound && intervals_.size() >= 2 && intervals_[intervals_.size() - 2].data == data) {
      intervals_.pop_back();
    }
    return;
  }
  if (!bound && back.data == data) return;
  intervals_.push_back(MmdbInterval{start, data});
}

void MmdbIntervals::add(Address6 start, Address6 end, uint32_t data) {
  push(start, data);
  if (end != kTopAddress6) push(successor(end), kMmdbNoData);
}

void MmdbIntervals::addIpv4(uint32_t start, uint32_t end, uint32_t data) {
  add(Address6{0, start}, Address6{0, end}, data);
}

void MmdbIntervals::addIpv6(Address6 start, Address6 end, uint32_t data) {
  if (end < kIpv6First) return;
  if (start < kIpv6First) start = kIpv6First;
  if (start < kMappedFirst) {
    add(start, end < kMappedFirst ? end : predecessor(kMappedFirst), data);
  }
  if (end > kMappedLast) add(start > kMappedLast ? start : kAfterMapped, end, data);
}

std::span<const MmdbInterval> MmdbIntervals::finish() {
  pushBoundsBelow(kTopAddress6);
  return intervals_;
}

uint64_t countMmdbNodes(std::span<const MmdbInterval> intervals) {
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
void encodeMmdbTree(std::span<const MmdbInterval> intervals, uint64_t nodeCount,
                    uint32_t recordSize, uint8_t* tree) {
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
