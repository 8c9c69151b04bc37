// MD5 (RFC 1321): the digest that seals gbwry.dat. The platform's own: on
// Linux libgcrypt (md5_posix.cpp), on Windows CryptoAPI (md5_win32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/coding.h"

namespace gazet {

constexpr size_t kMd5Size = 16;

// Writes the 16-byte digest of `bytes` to `digest`, in the standard byte
// order. `digest` must not overlap `bytes`. False, and `digest` unspecified,
// when the platform's provider refuses (CryptoAPI may; libgcrypt does not).
[[nodiscard]] bool md5(ByteSpan bytes, uint8_t* digest);

}  // namespace gazet
