// IPv4 addresses written the way people read them, for fixtures.
#pragma once

#include <cstdint>

namespace gazet {

// a.b.c.d as the 32-bit number the formats store.
constexpr uint32_t ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return a << 24 | b << 16 | c << 8 | d;
}

}  // namespace gazet
