// The standard CRC-32 (IEEE 802.3, reflected polynomial 0xEDB88320, preset
// and final complement): it seals gazet.dat.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/coding.h"

namespace gazet {

uint32_t crc32(ByteSpan bytes);
uint32_t crc32(std::string_view text);

}  // namespace gazet
