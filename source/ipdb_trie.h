// The walk over an ipdb trie: every leaf of a subtree, in address order,
// with the addresses it covers. A walk may enter at most node_count nodes
// and go at most as deep as the address: a trie that makes it enter more
// (some node is reached twice, as every loop does) or go deeper is
// damaged, so that no input can make a walk do more than a tree of its
// size asks for.
#pragma once

#include <cstdint>

#include "common/address6.h"
#include "common/compiler.h"
#include "source/ipdb_format.h"

namespace gazet {

// Prefixes of an IPv4 address (below ::ffff:0:0/96) or of an IPv6 one:
// the bits of the address, the last address of a prefix of `depth` bits
// that begins at `first`, and `prefix` with the bit after its first `depth`
// bits set.
constexpr unsigned addressBits(uint32_t) { return 32; }
constexpr unsigned addressBits(Address6) { return 128; }
inline uint32_t prefixLast(uint32_t first, unsigned depth) {
  return depth == 0 ? UINT32_MAX : depth == 32 ? first : first | (UINT32_MAX >> depth);
}
inline uint32_t withNextBit(uint32_t prefix, unsigned depth) {
  return prefix | (uint32_t(1) << (31 - depth));
}
inline Address6 prefixLast(Address6 first, unsigned depth) {
  if (depth == 0) return kTopAddress6;
  if (depth <= 64) {
    const uint64_t low = depth == 64 ? 0 : ~uint64_t(0) >> depth;
    return Address6{first.high | low, ~uint64_t(0)};
  }
  return Address6{first.high, first.low | (depth == 128 ? 0 : ~uint64_t(0) >> (depth - 64))};
}
inline Address6 withNextBit(Address6 prefix, unsigned depth) {
  if (depth < 64) return Address6{prefix.high | (uint64_t(1) << (63 - depth)), prefix.low};
  return Address6{prefix.high, prefix.low | (uint64_t(1) << (127 - depth))};
}

// Calls leaf(first, last, child) for every leaf below `root` (a child value:
// a node, the no-data value nodeCount, or a leaf), whose addresses begin at
// 0 (`root` holds all of them), in address order; `leaf` returns nullptr, or
// why it stops the walk. A node that `noData(prefix, depth)` names is taken
// for a no-data leaf, unwalked. Returns nullptr, or the check that failed.
template <typename Address, typename Leaf, typename NoData>
const char* walkIpdbTrie(ByteSpan file, const IpdbHeader& h, uint32_t root, Leaf&& leaf,
                         NoData&& noData) {
  struct Step {
    uint32_t child;
    unsigned depth;
    Address prefix;
  };
  constexpr unsigned kBits = addressBits(Address{});
  // Down the bit-0 children, with each bit-1 child left on the stack: it
  // holds at most one step a level.
  Step stack[kBits + 1];
  size_t size = 0;
  Step s{root, 0, Address{}};
  const uint8_t* trie = file.data() + h.trieOffset;
  uint32_t entered = 0;
  for (;;) {
    while (s.child < h.nodeCount && !noData(s.prefix, s.depth)) {
      if (s.depth >= kBits) return "a path deeper than the address";
      if (entered++ == h.nodeCount) return "more nodes than the trie has: a node reached twice";
      const uint8_t* node = trie + uint64_t(s.child) * kIpdbNodeSize;
      const uint32_t one = getBigU32(node + 4);
      // The bit-1 child is walked after the bit-0 subtree, which is often
      // a single leaf: its node is asked for now.
      if (one < h.nodeCount) GAZET_PREFETCH(trie + uint64_t(one) * kIpdbNodeSize);
      stack[size++] = Step{one, s.depth + 1, withNextBit(s.prefix, s.depth)};
      s = Step{getBigU32(node), s.depth + 1, s.prefix};
    }
    const uint32_t child = s.child < h.nodeCount ? h.nodeCount : s.child;
    if (const char* stop = leaf(s.prefix, prefixLast(s.prefix, s.depth), child)) return stop;
    if (size == 0) return nullptr;
    s = stack[--size];
  }
}

}  // namespace gazet
