// File bytes, images and the tables of a load are written whole right after
// they are allocated. In a fresh process every first touch of a 4 KiB page
// costs a fault, and a load touches many. So the large blocks are mappings
// of their own that start on a 2 MiB boundary, their whole 2 MiB stretches
// advised for huge pages, where one fault brings in 2 MiB. The ragged end keeps
// ordinary pages, so that a block holds no more memory than the pages it
// uses, for as long as the host keeps the data (the tool's tables, which
// live for one run, are rounded up to whole huge pages instead); a shrink
// gives back the pages behind the new end. Small blocks come from the C
// heap. (Aligned blocks of the C heap, as allocateHugePageMemory takes them,
// make a load repeated in one process slower, and cannot give back a
// tail.)
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#include "common/address_sanitizer.h"
#include "common/huge_pages.h"
#include "library/owned_bytes.h"

namespace gazet {
namespace {

constexpr size_t kPage = size_t(4) << 10;
// From this size on a block is mapped (a smaller one holds no huge page).
// The size decides, at every call, how the block was allocated: a mapped
// block is never shrunk below it. Under AddressSanitizer every block stays
// on the C heap, where its bounds are checked.
constexpr size_t kMappedFrom = kAddressSanitized ? SIZE_MAX : kHugePageSize;

}  // namespace

uint8_t* allocateBytes(size_t n) {
  if (n < kMappedFrom) return static_cast<uint8_t*>(std::malloc(n));
  if (n > SIZE_MAX / 4) return nullptr;
  const size_t extent = roundUpTo(n, kPage);
  // A huge page more than needed, then the ends around the aligned stretch
  // unmapped again.
  const size_t length = extent + kHugePageSize;
  void* mapped = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  uint8_t* first = static_cast<uint8_t*>(mapped);
  uint8_t* bytes = reinterpret_cast<uint8_t*>(roundUpTo(reinterpret_cast<uintptr_t>(first), kHugePageSize));
  if (bytes > first) ::munmap(first, size_t(bytes - first));
  uint8_t* end = bytes + extent;
  if (first + length > end) ::munmap(end, size_t(first + length - end));
  adviseHugePages(bytes, n);
  return bytes;
}

uint8_t* reallocateBytes(uint8_t* bytes, size_t size, size_t n) {
  if (size < kMappedFrom) return static_cast<uint8_t*>(std::realloc(bytes, n));
  // Mapped blocks only shrink, and stay mapped.
  if (n > size || n < kMappedFrom) return nullptr;
  const size_t extent = roundUpTo(size, kPage), kept = roundUpTo(n, kPage);
  if (kept < extent) ::munmap(bytes + kept, extent - kept);
  return bytes;
}

void releaseBytes(uint8_t* bytes, size_t size) {
  if (size < kMappedFrom) return std::free(bytes);
  if (bytes != nullptr) ::munmap(bytes, roundUpTo(size, kPage));
}

}  // namespace gazet
