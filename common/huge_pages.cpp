#include "common/huge_pages.h"

#include <new>

namespace gazet {
namespace {

constexpr size_t kHugePage = size_t(2) << 20;

}  // namespace

void* allocateHugePageMemory(size_t size) {
  if (size < kHugePage) return ::operator new(size);
  void* p = ::operator new(size, std::align_val_t(kHugePage));
  adviseHugePages(p, size);
  return p;
}

void freeHugePageMemory(void* p, size_t size) noexcept {
  if (size < kHugePage) {
    ::operator delete(p);
  } else {
    ::operator delete(p, std::align_val_t(kHugePage));
  }
}

}  // namespace gazet
