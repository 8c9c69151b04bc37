// MD5 (RFC 1321): the digest that seals gbwry.dat.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/coding.h"

namespace gazet {

constexpr size_t kMd5Size = 16;

// Writes the 16-byte digest of `bytes` to `digest`, in the standard byte
// order. `digest` must not overlap `bytes`.
void md5(ByteSpan bytes, uint8_t* digest);

}  // namespace gazet
