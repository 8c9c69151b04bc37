// Large buffers that are filled soon after they are allocated: the input
// image, the model's tables, the output image. A fresh process pays a page
// fault for the first touch of every 4 KiB page of them; where the system
// offers transparent huge pages, one fault brings in 2 MiB instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace gazet {

// The huge page of the systems that offer them (x86-64: 2 MiB).
constexpr size_t kHugePageSize = size_t(2) << 20;

// `n` rounded up to a multiple of `unit`, a power of two.
constexpr size_t roundUpTo(size_t n, size_t unit) { return (n + unit - 1) & ~(unit - 1); }

// Asks for huge pages behind the whole 2 MiB-aligned stretches inside
// [data, data + size); the ragged ends keep ordinary pages, so the buffer's
// neighbours are untouched. Only a hint: nothing changes where the system has
// no such pages, and the contents are never affected. Call it before the
// stretch is first written; pages already touched stay as they are.
void adviseHugePages(void* data, size_t size);

// `size` bytes, not cleared. From 512 KiB up they are whole huge pages: the
// size rounded up to a multiple of 2 MiB, on a 2 MiB boundary and advised as
// above: a table of that size that is filled anyway comes in cheaper by one
// fault than by a fault for each 4 KiB, and no tail of ordinary pages stays
// behind the huge ones (see takesWholeHugePages). Smaller blocks come from
// the ordinary heap. Throws std::bad_alloc as new does. Free with the same
// size.
void* allocateHugePageMemory(size_t size);
void freeHugePageMemory(void* p, size_t size) noexcept;
// Whether allocateHugePageMemory gives a block of this size whole huge
// pages: from 512 KiB up, where the system offers them (not on Windows) and
// no AddressSanitizer checks the bounds (it would take the rounding for the
// block's own bytes). Other blocks come from the ordinary heap as they are.
bool takesWholeHugePages(size_t size);
// Whether the system backs adviseHugePages with huge pages at all.
bool systemOffersHugePages();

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
