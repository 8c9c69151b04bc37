#include <cstdlib>

#include "common/huge_pages.h"
#include "library/owned_bytes.h"

namespace gazet {

// File bytes and images are written whole right after they are allocated.
uint8_t* allocateBytes(size_t n) {
  uint8_t* bytes = static_cast<uint8_t*>(std::malloc(n));
  if (bytes != nullptr) adviseHugePages(bytes, n);
  return bytes;
}

uint8_t* reallocateBytes(uint8_t* bytes, size_t n) { return static_cast<uint8_t*>(std::realloc(bytes, n)); }

void releaseBytes(uint8_t* bytes) { std::free(bytes); }

}  // namespace gazet
