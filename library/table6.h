// The form of a gazet6.dat image that IPv6 lookups run on, built once at
// load after every record of the image has been checked: the address space
// cut into intervals of one answer each.
//
// The intervals are found by the high 64 bits of their starts. Each
// distinct high half is a key of a static search tree laid out level by
// level: inner nodes of eight keys in one cache line, the first keys of
// their second to ninth child, so that a node's rank (how many of its keys
// are not above the address's high half) is the child to descend to;
// leaves of seven keys and the next leaf's first in one line, their values
// in the next, so that a lookup finds the bounds of its interval in its
// own leaf. The ranks are counted without branches. The upper levels, a
// few hundred KiB, stay in the caches: a lookup waits for memory at the
// leaf. A key's value is the answer of the one interval that starts at its
// /64 (nearly every key of real data), or names the group of intervals
// that start inside that /64, whose low halves are the keys of a tree of
// the same nodes. The texts lie side by side in a block of their own,
// small enough for the caches. A lookup allocates nothing and checks
// nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/address6.h"
#include "common/compiler.h"
#include "gazetfmt/gazet6_view.h"
#include "library/owned_bytes.h"

namespace gazet {

constexpr unsigned kNode6Keys = 8;
constexpr unsigned kNode6Children = kNode6Keys + 1;
// A leaf's own keys; its eighth is the next leaf's first.
constexpr unsigned kLeaf6Keys = kNode6Keys - 1;
// Levels above the leaves: 8 * 9^10 keys pass the most an image below
// 4 GiB can make (two for each of its index entries, and one).
constexpr unsigned kMaxInnerLevels6 = 10;

struct Inner6 {
  uint64_t key[kNode6Keys];  // missing keys are UINT64_MAX
};
// An interval's answer: the country text in the low 32 bits, the area text
// in the high 32. A text is its offset in Table6::texts (the low
// `offsetBits` bits) and above it its byte length, the largest value there
// (Table6::measured) standing for "measure it". As a leaf's value, a
// country of kGroupMark names the group in the area's place instead.
using Answer6 = uint64_t;
constexpr uint32_t kGroupMark = UINT32_MAX;

struct Leaf6 {
  // Ascending: kLeaf6Keys of its own, then the next leaf's first (in the
  // last leaf, and for missing keys, UINT64_MAX).
  uint64_t key[kNode6Keys];
  Answer6 value[kNode6Keys];
};
static_assert(sizeof(Inner6) == 64 && sizeof(Leaf6) == 128);

// The intervals that start inside one /64 (more than one, or one not at
// its first address): their low halves are the keys of a tree of their
// own, of the same nodes, whose values are their answers; the group's
// leaves lie from leafAt on, its inner levels from innerAt on, the root
// first.
struct Group6 {
  uint32_t leafAt = 0;
  uint32_t count = 0;  // members
  uint32_t innerAt = 0;
  uint32_t height = 0;
};

struct Table6 {
  OwnedBytes leafBlock;
  const Leaf6* leaves = nullptr;
  uint32_t keyCount = 0;  // the first key is 0: the first interval starts at ::
  // The inner levels in one block, from the root down: inner[l] is level
  // l + 1 above the leaves; `height` of them.
  OwnedBytes innerBlock;
  const Inner6* inner[kMaxInnerLevels6] = {};
  uint32_t height = 0;
  // The groups, and the nodes of their trees.
  OwnedBytes groupBlock;
  const Group6* groups = nullptr;
  OwnedBytes groupLeafBlock, groupInnerBlock;
  const Leaf6* groupLeaves = nullptr;
  const Inner6* groupInner = nullptr;
  // The empty text and the unknown country text, then each text the
  // records name, once.
  OwnedBytes textBlock;
  const char* texts = nullptr;
  unsigned offsetBits = 1;
  uint32_t measured = 0;  // the length field's largest value
  uint64_t intervalCount = 0;
};

// Checks every index entry and record of the view (starts strictly
// ascending in each index, every record decodable with everything it names
// inside the record area) and builds the table, which keeps nothing of the
// image. kDamaged when a check fails, kNoMemory when memory is short; `out`
// is then unspecified.
enum class Table6Status { kBuilt, kDamaged, kNoMemory };
Table6Status buildTable6(const Gazet6View& view, Table6* out);

// How many of the eight keys are not above `q`.
inline unsigned rank6(const uint64_t* keys, uint64_t q) {
  unsigned r = 0;
  for (unsigned t = 0; t < kNode6Keys; ++t) r += keys[t] <= q ? 1u : 0u;
  return r;
}

// The key of the leaves whose /64 holds the address's high half: the last
// key not above it. UINT64_MAX, which the padding keys equal, is the last
// key's.
inline uint32_t findKey6(const Table6& t, uint64_t high) {
  if (high == UINT64_MAX) return t.keyCount - 1;
  size_t m = 0;
  for (uint32_t l = t.height; l > 0; --l) m = m * kNode6Children + rank6(t.inner[l - 1][m].key, high);
  // The leaf's values are asked for with its keys, not after their rank.
  GAZET_PREFETCH(t.leaves[m].value);
  // The next leaf's first key, the leaf's last, is above the address's.
  return uint32_t(m * kLeaf6Keys + rank6(t.leaves[m].key, high) - 1);
}

// Key k and its value; `next` of them, key k + 1's, from key k's leaf.
inline uint64_t key6At(const Table6& t, uint32_t k, unsigned next = 0) {
  return t.leaves[k / kLeaf6Keys].key[k % kLeaf6Keys + next];
}
inline Answer6 value6At(const Table6& t, uint32_t k, unsigned next = 0) {
  return t.leaves[k / kLeaf6Keys].value[k % kLeaf6Keys + next];
}

inline uint32_t countryOf(Answer6 a) { return uint32_t(a); }
inline uint32_t areaOf(Answer6 a) { return uint32_t(a >> 32); }
inline bool isGroup6(Answer6 value) { return countryOf(value) == kGroupMark; }

// Nodes of the inner levels above `leaves` leaves; perLevel[l], if asked
// for, the nodes of level l (0: the leaves). A table's keys and a group's
// members are counted in 32 bits (Tree6Writer::start), and so are the
// leaves and nodes: the divisions stay 32-bit on 32-bit targets too.
inline uint32_t innerNodes6(uint32_t leaves, uint32_t* perLevel = nullptr, uint32_t* height = nullptr) {
  uint32_t total = 0;
  uint32_t levels = 0;
  if (perLevel != nullptr) perLevel[0] = leaves;
  for (uint32_t c = leaves; c > 1;) {
    c = (c + kNode6Children - 1) / kNode6Children;
    if (perLevel != nullptr) perLevel[++levels] = c;
    total += c;
  }
  if (height != nullptr) *height = levels;
  return total;
}

// The group's inner levels, the root first, and the number of nodes of
// each (perLevel[l]: level l, 0 the leaves).
inline const Inner6* groupLevels6(const Table6& t, const Group6& g, uint32_t* perLevel) {
  innerNodes6((g.count + kLeaf6Keys - 1) / kLeaf6Keys, perLevel);
  return t.groupInner + g.innerAt;
}

// The low half a group's members are searched for: above the key's /64
// (a.high above its key) the address follows the last member.
inline uint64_t groupQuery6(uint64_t key, Address6 a) { return a.high == key ? a.low : UINT64_MAX; }

// How many of the group's members start at or below low half `low`.
inline uint32_t membersAtMost(const Table6& t, const Group6& g, uint64_t low) {
  if (low == UINT64_MAX) return g.count;
  size_t m = 0;
  if (g.height > 0) {
    uint32_t perLevel[kMaxInnerLevels6 + 1];
    const Inner6* level = groupLevels6(t, g, perLevel);
    for (uint32_t l = g.height; l > 0; --l) {
      m = m * kNode6Children + rank6(level[m].key, low);
      level += perLevel[l];
    }
  }
  return uint32_t(m * kLeaf6Keys + rank6(t.groupLeaves[g.leafAt + m].key, low));
}

// Member i of a group: its low half (`next`: member i + 1's, from member
// i's leaf), its answer.
inline uint64_t memberLow(const Table6& t, const Group6& g, uint32_t i, unsigned next = 0) {
  return t.groupLeaves[g.leafAt + i / kLeaf6Keys].key[i % kLeaf6Keys + next];
}
inline Answer6 memberAnswer(const Table6& t, const Group6& g, uint32_t i) {
  return t.groupLeaves[g.leafAt + i / kLeaf6Keys].value[i % kLeaf6Keys];
}

// An interval as a lookup finds it: its answer and bounds.
struct Interval6 {
  Answer6 answer = 0;
  Address6 first, last;
};

namespace table6_detail {

// The address before the first start of key k + 1's /64 (its group's
// first member's, else its own), from key k's leaf; the top address after
// the last key.
inline Address6 lastBefore(const Table6& t, uint32_t k) {
  if (k + 1 == t.keyCount) return kTopAddress6;
  const Answer6 v = value6At(t, k, 1);
  return predecessor(Address6{key6At(t, k, 1), isGroup6(v) ? memberLow(t, t.groups[areaOf(v)], 0) : 0});
}
// The last interval that starts in key k's /64, which runs up to `last`.
inline Interval6 lastIntervalOf(const Table6& t, uint32_t k, Address6 last) {
  const Answer6 v = value6At(t, k);
  if (!isGroup6(v)) return Interval6{v, Address6{key6At(t, k), 0}, last};
  const Group6& g = t.groups[areaOf(v)];
  return Interval6{memberAnswer(t, g, g.count - 1), Address6{key6At(t, k), memberLow(t, g, g.count - 1)}, last};
}

}  // namespace table6_detail

// The interval of an address of key k, whose value names group g, of
// which r members start at or below the address.
inline Interval6 memberInterval6(const Table6& t, uint32_t k, const Group6& g, uint32_t r) {
  using namespace table6_detail;
  const uint64_t high = key6At(t, k);
  // Below the first member: the last interval of the key before, which
  // exists, as the first interval starts at :: (a first member at 0).
  if (r == 0) return lastIntervalOf(t, k - 1, predecessor(Address6{high, memberLow(t, g, 0)}));
  const Address6 last = r < g.count ? predecessor(Address6{high, memberLow(t, g, r - 1, 1)}) : lastBefore(t, k);
  return Interval6{memberAnswer(t, g, r - 1), Address6{high, memberLow(t, g, r - 1)}, last};
}

// The interval of key k, whose value is an answer.
inline Interval6 keyInterval6(const Table6& t, uint32_t k) {
  return Interval6{value6At(t, k), Address6{key6At(t, k), 0}, table6_detail::lastBefore(t, k)};
}

// The interval that holds `a`.
inline Interval6 findInterval6(const Table6& t, Address6 a) {
  const uint32_t k = findKey6(t, a.high);
  const Answer6 v = value6At(t, k);
  if (!isGroup6(v)) return keyInterval6(t, k);
  const Group6& g = t.groups[areaOf(v)];
  return memberInterval6(t, k, g, membersAtMost(t, g, groupQuery6(key6At(t, k), a)));
}

// A text of an answer (its low or high 32 bits): where it lies, how long it is.
inline const char* text6At(const Table6& t, uint32_t text) {
  return t.texts + (text & ((uint32_t(1) << t.offsetBits) - 1));
}
inline size_t text6Length(const Table6& t, uint32_t text) {
  const uint32_t length = text >> t.offsetBits;
  return length != t.measured ? length : std::strlen(text6At(t, text));
}

// The intervals of `count` addresses, into `out`: the addresses go down
// the tree, and those in groups down their groups' trees, a level at a
// time sixteen side by side, each level's nodes asked for together, so
// that the memory reads of independent lookups overlap; the answers'
// texts are asked for too.
void findIntervals6(const Table6& t, const Address6* addresses, size_t count, Interval6* out);

}  // namespace gazet
