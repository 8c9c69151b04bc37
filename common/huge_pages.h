// Large buffers that are filled soon after they are allocated: the input
// image, the model's tables, the output image. A fresh process pays a page
// fault for the first touch of every 4 KiB page of them; where the system
// offers transparent huge pages, one fault brings in 2 MiB instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace gazet {

// Asks for huge pages behind the whole 2 MiB-aligned stretches inside
// [data, data + size); the ragged ends keep ordinary pages, so the buffer's
// neighbours are untouched. Only a hint: nothing changes where the system has
// no such pages, and the contents are never affected. Call it before the
// stretch is first written; pages already touched stay as they are.
void adviseHugePages(void* data, size_t size);

// `size` bytes, not cleared. From 2 MiB up they start on a 2 MiB boundary
// and are advised as above, so that only the last partial stretch keeps
// ordinary pages; smaller blocks come from the ordinary heap. Throws
// std::bad_alloc as new does. Free with the same size.
void* allocateHugePageMemory(size_t size);
void freeHugePageMemory(void* p, size_t size) noexcept;

// A buffer from allocateHugePageMemory that remembers its size.
class HugePageFree {
 public:
  HugePageFree() = default;
  explicit HugePageFree(size_t size) : size_(size) {}
  void operator()(void* p) const noexcept { freeHugePageMemory(p, size_); }

 private:
  size_t size_ = 0;
};
using HugePageBuffer = std::unique_ptr<uint8_t[], HugePageFree>;

inline HugePageBuffer allocateHugePageBuffer(size_t size) {
  return HugePageBuffer(static_cast<uint8_t*>(allocateHugePageMemory(size)), HugePageFree(size));
}

}  // namespace gazet
