// A byte buffer whose allocation reports failure instead of throwing, so
// that a load can answer "no memory" to a host that cannot catch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "common/coding.h"

namespace gazet {

// Zero bytes after the end of every buffer, so that a text copy may read a
// word at a time past a terminator.
constexpr size_t kSpareBytes = 8;

struct OwnedBytes {
  std::unique_ptr<uint8_t[]> data;
  size_t size = 0;  // without the spare bytes

  // `n` uninitialised bytes and the zeroed spare; false (and nothing held)
  // when memory is short.
  bool allocate(size_t n) {
    size = 0;
    data.reset(n > SIZE_MAX - kSpareBytes ? nullptr : new (std::nothrow) uint8_t[n + kSpareBytes]);
    if (!data) return false;
    std::memset(data.get() + n, 0, kSpareBytes);
    size = n;
    return true;
  }
  ByteSpan span() const { return ByteSpan(data.get(), size); }
};

}  // namespace gazet
