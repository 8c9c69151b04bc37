#include <sys/mman.h>

#include <cstdint>

#include "common/huge_pages.h"

namespace gazet {

void adviseHugePages(void* data, size_t size) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
  const uintptr_t begin = reinterpret_cast<uintptr_t>(data);
  const uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t last = (begin + size) & ~(kHugePage - 1);
  if (size < kHugePage || last <= first) return;
  // A refusal (no such pages configured, an old kernel) leaves ordinary pages.
  ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

bool systemOffersHugePages() {
#ifdef MADV_HUGEPAGE
  return true;
#else
  return false;
#endif
}

}  // namespace gazet
