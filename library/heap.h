// Objects of the library on its byte heap (owned_bytes.h: the C heap on
// Linux, the process heap on Windows). The library links no C++ runtime,
// so there is no operator new to call: a `new` or `delete` in its code
// fails the link. These take its place and answer nullptr when memory is
// short, which a load reports as "no memory".
#pragma once

#include <cstddef>
#include <new>
#include <utility>

#include "library/owned_bytes.h"

namespace gazet {

// A T made from `arguments` in a block of the byte heap; nullptr when
// memory is short.
template <typename T, typename... Arguments>
T* createOnHeap(Arguments&&... arguments) {
  // Both heaps align their blocks to two pointers' width.
  static_assert(alignof(T) <= 2 * sizeof(void*), "the byte heap aligns to two pointers at most");
  uint8_t* block = allocateBytes(sizeof(T));
  if (block == nullptr) return nullptr;
  return ::new (static_cast<void*>(block)) T(std::forward<Arguments>(arguments)...);
}

// Destroys what createOnHeap made and gives its block back; nullptr does
// nothing.
template <typename T>
void destroyOnHeap(T* object) {
  if (object == nullptr) return;
  object->~T();
  releaseBytes(reinterpret_cast<uint8_t*>(object), sizeof(T));
}

}  // namespace gazet
