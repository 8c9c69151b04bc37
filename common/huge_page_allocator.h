// A standard allocator for the large tables of a conversion (the model's
// records and entries, the walk's hash tables): from 512 KiB up an
// allocation takes whole huge pages (common/huge_pages.h), smaller ones come
// from the ordinary heap. The choice follows from the size alone, so the
// allocator needs no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "common/huge_pages.h"

namespace gazet {

template <typename T>
struct HugePageAllocator {
  using value_type = T;

  HugePageAllocator() = default;
  template <typename U>
  HugePageAllocator(const HugePageAllocator<U>&) noexcept {}

  T* allocate(size_t count) {
    if (count > size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(allocateHugePageMemory(count * sizeof(T)));
  }
  void deallocate(T* p, size_t count) noexcept { freeHugePageMemory(p, count * sizeof(T)); }

  template <typename U>
  bool operator==(const HugePageAllocator<U>&) const noexcept {
    return true;
  }
};

template <typename T>
using HugePageVector = std::vector<T, HugePageAllocator<T>>;
// A byte buffer of that kind: the file images a conversion builds.
using HugePageBytes = HugePageVector<uint8_t>;

}  // namespace gazet
