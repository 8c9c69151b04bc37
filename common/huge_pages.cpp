#include "common/huge_pages.h"

#include <new>

#include "common/address_sanitizer.h"

namespace gazet {
namespace {

// The smallest block given whole huge pages: at most 1.5 MiB of a smaller
// one would be memory held for nothing.
constexpr size_t kSmallest = kHugePageSize / 4;

}  // namespace

bool takesWholeHugePages(size_t size) {
  return size >= kSmallest && systemOffersHugePages() && !kAddressSanitized;
}

void* allocateHugePageMemory(size_t size) {
  if (!takesWholeHugePages(size)) return ::operator new(size);
  const size_t rounded = roundUpTo(size, kHugePageSize);
  void* p = ::operator new(rounded, std::align_val_t(kHugePageSize));
  adviseHugePages(p, rounded);
  return p;
}

void freeHugePageMemory(void* p, size_t size) noexcept {
  if (!takesWholeHugePages(size)) {
    ::operator delete(p);
  } else {
    ::operator delete(p, std::align_val_t(kHugePageSize));
  }
}

}  // namespace gazet
