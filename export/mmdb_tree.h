// The search tree of the MaxMind DB export, over the 128-bit address space:
// IPv4 at ::/96 and reached again from ::ffff:0:0/96, IPv6 elsewhere.
//
// The space is cut into intervals, each running from its start up to the
// next one's, with one data record (or none). Every tree leaf is one of the
// aligned blocks an interval splits into, so the tree has one node fewer
// than there are blocks, the fewest any tree of those intervals can have.
// Nodes are numbered in depth-first order, the root 0.
#pragma once

#include <cstdint>
#include <span>

#include "common/address6.h"
#include "common/huge_page_allocator.h"

namespace gazet {

inline constexpr uint32_t kMmdbNoData = UINT32_MAX;
// The record of ::ffff:0:0/96: the one of ::/96.
inline constexpr uint32_t kMmdbIpv4Alias = UINT32_MAX - 1;

struct MmdbInterval {
  Address6 start;
  uint32_t data;  // offset in the data section, kMmdbNoData or kMmdbIpv4Alias
};

// Builds the intervals from ranges given in address order, IPv4 ranges
// first, as a number v at ::v. The IPv4 part and the two /96 blocks keep
// their bounds; within a part, neighbours with the same data become one.
class MmdbIntervals {
 public:
  MmdbIntervals();
  void addIpv4(uint32_t start, uint32_t end, uint32_t data);
  // Parts inside ::/96 and ::ffff:0:0/96 are left out.
  void addIpv6(Address6 start, Address6 end, uint32_t data);
  // The intervals, once all ranges are added.
  std::span<const MmdbInterval> finish();

 private:
  void pushBoundsBelow(Address6 start);
  void push(Address6 start, uint32_t data);
  void add(Address6 start, Address6 end, uint32_t data);
  HugePageVector<MmdbInterval> intervals_;
  size_t nextBound_ = 0;  // the first of the bounds not yet among the intervals
};

uint64_t countMmdbNodes(std::span<const MmdbInterval> intervals);

// Writes the nodeCount nodes of the tree into `tree`, record values being
// a node number, nodeCount for no data, nodeCount + 16 + offset for data.
// REQUIRES: nodeCount == countMmdbNodes(intervals); every value fits
// recordSize; `tree` holds nodeCount nodes of that size.
void encodeMmdbTree(std::span<const MmdbInterval> intervals, uint64_t nodeCount,
                    uint32_t recordSize, uint8_t* tree);

}  // namespace gazet
