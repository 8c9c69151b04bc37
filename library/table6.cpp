#include "library/table6.h"

namespace gazet {

void findLeaves6(const Table6& t, const Address6* addresses, size_t count, Leaf6Position* out) {
  // 16 lookups side by side, a level at a time: the reads of one level's
  // nodes overlap; their state stays in the first level cache.
  constexpr size_t kGroup = 16;
  for (size_t done = 0; done < count; done += kGroup) {
    const size_t g = count - done < kGroup ? count - done : kGroup;
    const Address6* a = addresses + done;
    const Node6* nodes[kGroup];
    for (size_t k = 0; k < g; ++k) nodes[k] = &t.nodes[t.root];
    for (uint32_t h = t.height; h > 0; --h) {
      for (size_t k = 0; k < g; ++k) {
        nodes[k] = &t.nodes[nodes[k]->first + rank6(*nodes[k], a[k])];
        __builtin_prefetch(nodes[k]);
      }
    }
    for (size_t k = 0; k < g; ++k) {
      out[done + k] = Leaf6Position{uint32_t(nodes[k] - t.nodes), rank6(*nodes[k], a[k])};
      __builtin_prefetch(t.slots + nodes[k]->first + out[done + k].rank);
    }
    for (size_t k = 0; k < g; ++k) __builtin_prefetch(&answerAt(t, out[done + k]));
  }
}

}  // namespace gazet
