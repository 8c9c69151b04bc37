#include <new>

#include "library/owned_bytes.h"

namespace gazet {

uint8_t* allocateBytes(size_t n) { return new (std::nothrow) uint8_t[n]; }

void releaseBytes(uint8_t* bytes) { delete[] bytes; }

}  // namespace gazet
