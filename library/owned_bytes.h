// A byte buffer whose allocation reports failure instead of throwing, so
// that a load can answer "no memory" to a host that cannot catch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "common/coding.h"

namespace gazet {

struct OwnedBytes {
  std::unique_ptr<uint8_t[]> data;
  size_t size = 0;

  // `n` uninitialised bytes; false (and nothing held) when memory is short.
  bool allocate(size_t n) {
    data.reset(new (std::nothrow) uint8_t[n == 0 ? 1 : n]);
    size = data ? n : 0;
    return data != nullptr;
  }
  ByteSpan span() const { return ByteSpan(data.get(), size); }
};

}  // namespace gazet
