// File bytes and images come from the process heap, as Windows hosts expect
// of a DLL that holds its data until it is unloaded.
#include <windows.h>

#include "library/owned_bytes.h"

namespace gazet {

uint8_t* allocateBytes(size_t n) { return static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, n)); }

uint8_t* reallocateBytes(uint8_t* bytes, size_t, size_t n) {
  return static_cast<uint8_t*>(HeapReAlloc(GetProcessHeap(), 0, bytes, n));
}

void releaseBytes(uint8_t* bytes, size_t) {
  if (bytes != nullptr) HeapFree(GetProcessHeap(), 0, bytes);
}

}  // namespace gazet
