// The form of a gazet6.dat image that IPv6 lookups run on, built once at
// load after every record of the image has been checked: the address space
// cut into intervals of one answer each, found through a static search
// tree of 64-byte nodes. A node holds a 128-bit base (its first key) and
// up to 21 more keys as 16-bit steps from it in units of 2^shift, so that
// one cache line decides among 22 children; the starts of real ranges end
// in long runs of zero bits, which the shift takes away. Where steps do not
// fit, a node holds two whole keys instead. A lookup descends the few
// levels (the upper ones stay in the cache), reads the leaf's answer slot
// and the answer; it allocates nothing and checks nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/address6.h"
#include "gazetfmt/gazet6_view.h"
#include "library/owned_bytes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gazet {

constexpr unsigned kNode6Steps = 21;
constexpr unsigned kNode6Keys = kNode6Steps + 1;
// The largest step a node stores; an unused step holds kNoStep, which no
// quantised address reaches.
constexpr uint16_t kMaxStep = 0xFFFE;
constexpr uint16_t kNoStep = 0xFFFF;
// The shift of a node that holds whole keys: keys 1 and 2 in its step bytes.
constexpr uint8_t kWholeKeys = 0xFF;
constexpr unsigned kMaxWholeKeys = 3;
// In a leaf's count: its base is no interval's start but the address with
// the longest run of low zero bits above the last start of the leaf before
// (so that the keys of the levels above end in long runs of zero bits);
// key 0 continues that interval, whose answer its slot repeats.
constexpr uint8_t kContinues = 0x80;

struct Node6 {
  uint16_t step[kNode6Steps];  // keys 1 to count - 1: (key - base) >> shift, ascending
  uint8_t shift = 0;           // 0 to 127, or kWholeKeys
  uint8_t count = 0;           // keys, the base included; kContinues may be added
  uint32_t first = 0;          // inner node: the child of key 0; leaf: the answer slot of key 0
  uint64_t baseHigh = 0, baseLow = 0;
};
static_assert(sizeof(Node6) == 64 && offsetof(Node6, shift) == 2 * kNode6Steps);

inline unsigned keyCount(const Node6& n) { return n.count & 0x7Fu; }

// An answer's texts, in the table's text block.
struct Answer6 {
  uint32_t countryAt = 0, countryLength = 0;
  uint32_t areaAt = 0, areaLength = 0;
};

struct Table6 {
  // Leaves (position 0 on), then the inner levels from the lowest up; the
  // root is the last node. A level-1 node's children are leaves, a higher
  // node's the nodes of the level below, each by its position here.
  OwnedBytes nodeBlock;
  const Node6* nodes = nullptr;
  uint32_t leafCount = 0;
  uint32_t root = 0;
  uint32_t height = 0;  // inner levels above the leaves
  OwnedBytes slotBlock;  // kNode6Keys answer ids per leaf
  const uint32_t* slots = nullptr;
  OwnedBytes answerBlock;
  const Answer6* answers = nullptr;
  uint32_t answerCount = 0;
  OwnedBytes textBlock;  // the empty text, the unknown country text, then each text of the file once
  const char* texts = nullptr;
  uint64_t intervalCount = 0;
};

// Checks every index entry and record of the view (starts strictly
// ascending in each index, every record decodable with everything it names
// inside the record area) and builds the table. kDamaged when a check
// fails, kNoMemory when memory is short; `out` is then unspecified.
enum class Table6Status { kBuilt, kDamaged, kNoMemory };
Table6Status buildTable6(const Gazet6View& view, Table6* out);

namespace table6_detail {

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 Wide;
inline Wide wide(Address6 a) { return Wide(a.high) << 64 | a.low; }
#endif

// (a - base) >> shift, saturated at kMaxStep; a is not below the base.
inline uint32_t quantised(const Node6& n, Address6 a) {
#if defined(__SIZEOF_INT128__)
  const Wide d = (wide(a) - (Wide(n.baseHigh) << 64 | n.baseLow)) >> n.shift;
  return d > kMaxStep ? kMaxStep : uint32_t(d);
#else
  const uint64_t low = a.low - n.baseLow;
  const uint64_t high = a.high - n.baseHigh - (a.low < n.baseLow ? 1 : 0);
  const unsigned s = n.shift;
  const uint64_t qh = s >= 64 ? 0 : high >> s;
  const uint64_t ql = s >= 64 ? high >> (s - 64) : s == 0 ? low : (low >> s | high << (64 - s));
  return qh != 0 || ql > kMaxStep ? kMaxStep : uint32_t(ql);
#endif
}

inline Address6 wholeKey(const Node6& n, unsigned i) {
  uint64_t v[2];
  std::memcpy(v, reinterpret_cast<const uint8_t*>(n.step) + 16 * (i - 1), 16);
  return Address6{v[0], v[1]};
}

}  // namespace table6_detail

// The position (0 to count - 1) of the last key of the node not above `a`,
// which is not below the node's base.
inline uint32_t rank6(const Node6& n, Address6 a) {
  if (n.shift == kWholeKeys) {
    uint32_t k = 0;
    for (unsigned i = 1; i < keyCount(n); ++i) k += table6_detail::wholeKey(n, i) <= a ? 1u : 0u;
    return k;
  }
  const uint32_t q = table6_detail::quantised(n, a);
#if defined(__SSE2__)
  // The steps ascend, so the lanes at or below q are a run from the first:
  // its length is the rank.
  const __m128i qv = _mm_set1_epi16(short(q)), zero = _mm_setzero_si128();
  const __m128i* s = reinterpret_cast<const __m128i*>(n.step);
  const uint64_t m0 = uint64_t(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(_mm_loadu_si128(s), qv), zero)));
  const uint64_t m1 = uint64_t(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(_mm_loadu_si128(s + 1), qv), zero)));
  const uint64_t m2 = uint64_t(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(_mm_loadu_si128(s + 2), qv), zero)));
  const uint64_t mask = (m0 | m1 << 16 | m2 << 32) & ((uint64_t(1) << (2 * kNode6Steps)) - 1);
  return uint32_t(__builtin_ctzll(~mask)) / 2;
#else
  uint32_t k = 0;
  for (unsigned i = 0; i < kNode6Steps; ++i) k += n.step[i] <= q ? 1u : 0u;
  return k;
#endif
}

// Key i of a node as an address.
inline Address6 nodeKey(const Node6& n, uint32_t i) {
  const Address6 base{n.baseHigh, n.baseLow};
  if (i == 0) return base;
  if (n.shift == kWholeKeys) return table6_detail::wholeKey(n, i);
  const uint64_t d = n.step[i - 1];
  const unsigned s = n.shift;
  const Address6 step = s >= 64 ? Address6{d << (s - 64), 0}
                                : Address6{s == 0 ? 0 : d >> (64 - s), d << s};
  Address6 sum;
  addAddress6(base, step, &sum);
  return sum;
}

// Where a lookup ends: the leaf and the rank in it.
struct Leaf6Position {
  uint32_t leaf = 0;
  uint32_t rank = 0;
};

inline Leaf6Position findLeaf6(const Table6& t, Address6 a) {
  const Node6* n = &t.nodes[t.root];
  for (uint32_t h = t.height; h > 0; --h) n = &t.nodes[n->first + rank6(*n, a)];
  return Leaf6Position{uint32_t(n - t.nodes), rank6(*n, a)};
}

inline const Answer6& answerAt(const Table6& t, Leaf6Position p) {
  return t.answers[t.slots[t.nodes[p.leaf].first + p.rank]];
}

// First and last address of the interval a lookup ended at.
inline Address6 intervalFirst6(const Table6& t, Leaf6Position p) {
  const Node6& n = t.nodes[p.leaf];
  if (p.rank == 0 && (n.count & kContinues) != 0) {
    const Node6& before = t.nodes[p.leaf - 1];
    return nodeKey(before, keyCount(before) - 1);
  }
  return nodeKey(n, p.rank);
}
inline Address6 intervalLast6(const Table6& t, Leaf6Position p) {
  const Node6& n = t.nodes[p.leaf];
  if (p.rank + 1 < keyCount(n)) return predecessor(nodeKey(n, p.rank + 1));
  if (p.leaf + 1 < t.leafCount) {
    const Node6& after = t.nodes[p.leaf + 1];
    return predecessor(nodeKey(after, (after.count & kContinues) != 0 ? 1 : 0));
  }
  return kTopAddress6;
}

// The leaf positions of `count` addresses, level by level for groups of
// them: each level's nodes are asked for together, so that the memory
// reads of independent lookups overlap.
void findLeaves6(const Table6& t, const Address6* addresses, size_t count, Leaf6Position* out);

}  // namespace gazet
