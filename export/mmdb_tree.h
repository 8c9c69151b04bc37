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

// An interval of the IPv6 part (from ::1:0:0 on).
struct MmdbInterval {
  Address6 start;
  uint32_t data;  // offset in the data section, kMmdbNoData or kMmdbIpv4Alias
};
// An interval of the IPv4 part (::/96), starting at ::start.
struct MmdbInterval4 {
  uint32_t start;
  uint32_t data;  // offset in the data section or kMmdbNoData
};

// All intervals in address order: the IPv4 part, then the IPv6 part,
// whose first interval starts at ::1:0:0.
struct MmdbIntervalView {
  std::span<const MmdbInterval4> ipv4;
  std::span<const MmdbInterval> ipv6;
};

// Builds the intervals from ranges given in address order, IPv4 ranges
// first. The IPv4 part and the two /96 blocks keep their bounds; within a
// part, neighbours with the same data become one.
class MmdbIntervals {
 public:
  MmdbIntervals();
  // Room for the intervals of that many ranges (each range and the gap
  // behind it), so that the tables grow in place.
  void reserve(size_t ranges4, size_t ranges6);
  void addIpv4(uint32_t start, uint32_t end, uint32_t data);
  // Parts inside ::/96 and ::ffff:0:0/96 are left out.
  void addIpv6(Address6 start, Address6 end, uint32_t data);
  // The intervals, once all ranges are added.
  MmdbIntervalView finish();

 private:
  void push4(uint32_t start, uint32_t data);
  void push6(Address6 start, uint32_t data);
  void pushBound(Address6 start, uint32_t data);
  void add6(Address6 start, Address6 end, uint32_t data);
  HugePageVector<MmdbInterval4> ipv4_;
  HugePageVector<MmdbInterval> ipv6_;
  size_t nextBound_ = 0;  // the first of the IPv6 part's bounds not yet among its intervals
  size_t firstMergeable_ = 0;  // intervals of the IPv6 part before it are bounds and stay
};

uint64_t countMmdbNodes(MmdbIntervalView intervals);

// Writes the nodeCount nodes of the tree into `tree`, record values being
// a node number, nodeCount for no data, nodeCount + 16 + offset for data.
// REQUIRES: nodeCount == countMmdbNodes(intervals); every value fits
// recordSize; `tree` holds nodeCount nodes of that size.
void encodeMmdbTree(MmdbIntervalView intervals, uint64_t nodeCount, uint32_t recordSize, uint8_t* tree);

}  // namespace gazet
