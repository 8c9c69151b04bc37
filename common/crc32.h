// The standard CRC-32 (IEEE 802.3, reflected polynomial 0xEDB88320, preset
// and final complement): it seals gazet.dat.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/coding.h"

namespace gazet {

uint32_t crc32(ByteSpan bytes);
uint32_t crc32(std::string_view text);

// The same sum by slicing-by-8 tables of our own, made on the stack at
// each call: no library and no table in the image. The Windows build's
// crc32 (crc32_sliced.cpp); on Linux zlib's is faster and crc32 is zlib's
// (crc32_zlib.cpp).
uint32_t crc32Sliced(ByteSpan bytes);

}  // namespace gazet
