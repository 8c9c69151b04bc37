#include "library/table6.h"

#include "common/compiler.h"

namespace gazet {

#ifdef GAZET_SMALL_CODE
// The DLL, held to its size, looks up one address at a time: the same
// intervals, without the overlap.
void findIntervals6(const Table6& t, const Address6* addresses, size_t count, Interval6* out) {
  for (size_t i = 0; i < count; ++i) out[i] = findInterval6(t, addresses[i]);
}
#else

namespace {

constexpr size_t kSideBySide = 16;

// The key a lookup goes down a tree with: UINT64_MAX, which the padding
// keys equal and which would lead past a level's last node, goes down as
// the key below it (no key lies between them but UINT64_MAX itself, whose
// answer the caller settles apart).
uint64_t descentKey(uint64_t q) { return q == UINT64_MAX ? q - 1 : q; }

void prefetchLeaf(const Leaf6& leaf) {
  GAZET_PREFETCH(leaf.key);
  GAZET_PREFETCH(leaf.value);
}

// The keys of `n` addresses' high halves (at most kSideBySide).
void findKeys(const Table6& t, const Address6* a, size_t n, uint32_t* keys) {
  // UINT64_MAX is the last key's.
  uint64_t q[kSideBySide];
  size_t m[kSideBySide];
  for (size_t k = 0; k < n; ++k) {
    q[k] = descentKey(a[k].high);
    m[k] = 0;
  }
  for (uint32_t l = t.height; l > 0; --l) {
    for (size_t k = 0; k < n; ++k) {
      m[k] = m[k] * kNode6Children + rank6(t.inner[l - 1][m[k]].key, q[k]);
      if (l > 1) {
        GAZET_PREFETCH(&t.inner[l - 2][m[k]]);
      } else {
        prefetchLeaf(t.leaves[m[k]]);
      }
    }
  }
  for (size_t k = 0; k < n; ++k) {
    keys[k] = a[k].high == UINT64_MAX ? t.keyCount - 1
                                      : uint32_t(m[k] * kLeaf6Keys + rank6(t.leaves[m[k]].key, q[k]) - 1);
  }
}

// The members at or below the addresses of the lookups in groups: the
// groups' trees a level at a time, as the main one.
struct GroupLookup {
  const Group6* group;
  uint64_t low;  // UINT64_MAX: past every member
  const Inner6* level;  // the level below the one searched last
  uint32_t perLevel[kMaxInnerLevels6 + 1];
  size_t m;
  uint32_t at;  // the lookup's place in its side-by-side run
};

void findMembers(const Table6& t, GroupLookup* g, size_t n, uint32_t* members) {
  uint32_t height = 0;
  for (size_t k = 0; k < n; ++k) {
    g[k].m = 0;
    g[k].level = groupLevels6(t, *g[k].group, g[k].perLevel);
    if (g[k].group->height > height) height = g[k].group->height;
    if (g[k].group->height > 0) GAZET_PREFETCH(g[k].level);
    else prefetchLeaf(t.groupLeaves[g[k].group->leafAt]);
  }
  for (uint32_t l = height; l > 0; --l) {
    for (size_t k = 0; k < n; ++k) {
      if (g[k].group->height < l) continue;
      g[k].m = g[k].m * kNode6Children + rank6(g[k].level[g[k].m].key, descentKey(g[k].low));
      g[k].level += g[k].perLevel[l];
      if (l > 1) GAZET_PREFETCH(&g[k].level[g[k].m]);
      else prefetchLeaf(t.groupLeaves[g[k].group->leafAt + g[k].m]);
    }
  }
  for (size_t k = 0; k < n; ++k) {
    members[k] = g[k].low == UINT64_MAX
                     ? g[k].group->count
                     : uint32_t(g[k].m * kLeaf6Keys + rank6(t.groupLeaves[g[k].group->leafAt + g[k].m].key, g[k].low));
  }
}

}  // namespace

void findIntervals6(const Table6& t, const Address6* addresses, size_t count, Interval6* out) {
  for (size_t done = 0; done < count; done += kSideBySide) {
    const size_t n = count - done < kSideBySide ? count - done : kSideBySide;
    const Address6* a = addresses + done;
    uint32_t keys[kSideBySide];
    findKeys(t, a, n, keys);
    GroupLookup grouped[kSideBySide];
    size_t groupedCount = 0;
    for (size_t k = 0; k < n; ++k) {
      const Answer6 v = value6At(t, keys[k]);
      if (!isGroup6(v)) {
        out[done + k] = keyInterval6(t, keys[k]);
        continue;
      }
      GroupLookup& g = grouped[groupedCount++];
      g.group = &t.groups[areaOf(v)];
      g.low = groupQuery6(key6At(t, keys[k]), a[k]);
      g.at = uint32_t(k);
    }
    uint32_t members[kSideBySide];
    findMembers(t, grouped, groupedCount, members);
    for (size_t j = 0; j < groupedCount; ++j) {
      const size_t k = grouped[j].at;
      out[done + k] = memberInterval6(t, keys[k], *grouped[j].group, members[j]);
    }
    for (size_t k = 0; k < n; ++k) {
      GAZET_PREFETCH(text6At(t, countryOf(out[done + k].answer)));
      GAZET_PREFETCH(text6At(t, areaOf(out[done + k].answer)));
    }
  }
}
#endif

}  // namespace gazet
