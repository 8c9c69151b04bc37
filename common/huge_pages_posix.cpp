#include <sys/mman.h>

#include <cstdint>

#include "common/huge_pages.h"

namespace gazet {

void adviseHugePages(void* data, size_t size) {
#ifdef MADV_HUGEPAGE
  const uintptr_t begin = reinterpret_cast<uintptr_t>(data);
  const uintptr_t first = roundUpTo(begin, kHugePageSize);
  const uintptr_t last = (begin + size) & ~(kHugePageSize - 1);
  if (size < kHugePageSize || last <= first) return;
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
