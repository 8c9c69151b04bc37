#include <new>

#include "common/huge_pages.h"
#include "library/owned_bytes.h"

namespace gazet {

// File bytes and images are written whole right after they are allocated.
uint8_t* allocateBytes(size_t n) {
  uint8_t* bytes = new (std::nothrow) uint8_t[n];
  if (bytes != nullptr) adviseHugePages(bytes, n);
  return bytes;
}

void releaseBytes(uint8_t* bytes) { delete[] bytes; }

}  // namespace gazet
