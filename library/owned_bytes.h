// A byte buffer whose allocation reports failure instead of throwing, so
// that a load can answer "no memory" to a host that cannot catch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/coding.h"

namespace gazet {

// The library's memory for file bytes and images (the process heap on
// Windows); `allocateBytes` answers nullptr when memory is short, and so
// does `reallocateBytes`, which then leaves the block as it was.
uint8_t* allocateBytes(size_t n);
uint8_t* reallocateBytes(uint8_t* bytes, size_t n);
void releaseBytes(uint8_t* bytes);

struct BytesReleaser {
  void operator()(uint8_t* bytes) const { releaseBytes(bytes); }
};

struct OwnedBytes {
  std::unique_ptr<uint8_t[], BytesReleaser> data;
  size_t size = 0;

  // `n` uninitialised bytes; false (and nothing held) when memory is short.
  bool allocate(size_t n) {
    data.reset(allocateBytes(n == 0 ? 1 : n));
    size = data ? n : 0;
    return data != nullptr;
  }
  // Gives back the bytes from `n` on; should the heap refuse, the larger
  // block simply stays.
  void shrinkTo(size_t n) {
    if (n >= size || n == 0) return;
    if (uint8_t* smaller = reallocateBytes(data.get(), n)) {
      (void)data.release();
      data.reset(smaller);
      size = n;
    }
  }
  ByteSpan span() const { return ByteSpan(data.get(), size); }
};

}  // namespace gazet
