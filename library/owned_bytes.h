// A byte buffer whose allocation reports failure instead of throwing, so
// that a load can answer "no memory" to a host that cannot catch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/coding.h"

namespace gazet {

// The library's memory for file bytes, images and the tables of a load
// (byte_heap_<system>.cpp). `allocateBytes` answers nullptr when memory is
// short; so does `reallocateBytes`, which then leaves the block as it was.
// The sizes given back are those the block was allocated or last
// reallocated with.
uint8_t* allocateBytes(size_t n);
uint8_t* reallocateBytes(uint8_t* bytes, size_t size, size_t n);
void releaseBytes(uint8_t* bytes, size_t size);

struct BytesReleaser {
  size_t size = 0;
  void operator()(uint8_t* bytes) const { releaseBytes(bytes, size); }
};

struct OwnedBytes {
  std::unique_ptr<uint8_t[], BytesReleaser> data;
  size_t size = 0;

  // `n` uninitialised bytes; false (and nothing held) when memory is short.
  bool allocate(size_t n) {
    const size_t held = n == 0 ? 1 : n;
    hold(allocateBytes(held), held);
    size = data ? n : 0;
    return data != nullptr;
  }
  // Gives back the bytes from `n` on; should the heap refuse, the larger
  // block simply stays.
  void shrinkTo(size_t n) {
    if (n >= size || n == 0) return;
    if (uint8_t* smaller = reallocateBytes(data.get(), data.get_deleter().size, n)) {
      (void)data.release();
      hold(smaller, n);
      size = n;
    }
  }
  ByteSpan span() const { return ByteSpan(data.get(), size); }

 private:
  // The block at `bytes`, released later with the size it has now.
  void hold(uint8_t* bytes, size_t held) {
    data = std::unique_ptr<uint8_t[], BytesReleaser>(bytes, BytesReleaser{held});
  }
};

}  // namespace gazet
