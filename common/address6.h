// An IPv6 address as a 128-bit number. Plain 64-bit halves rather than a
// compiler's 128-bit integer, which the 32-bit Windows build lacks.
#pragma once

#include <compare>
#include <cstdint>

namespace gazet {

struct Address6 {
  uint64_t high = 0;  // the first 64 bits of the address (groups 1 to 4)
  uint64_t low = 0;   // the last 64 bits (groups 5 to 8)

  // Members compare in order, high first: the numeric order of addresses.
  friend constexpr bool operator==(const Address6&, const Address6&) = default;
  friend constexpr auto operator<=>(const Address6&, const Address6&) = default;
};

constexpr Address6 kTopAddress6{UINT64_MAX, UINT64_MAX};

// The next address; the top address wraps to ::.
constexpr Address6 successor(Address6 a) {
  return a.low == UINT64_MAX ? Address6{a.high + 1, 0} : Address6{a.high, a.low + 1};
}
// The address before; :: wraps to the top address.
constexpr Address6 predecessor(Address6 a) {
  return a.low == 0 ? Address6{a.high - 1, UINT64_MAX} : Address6{a.high, a.low - 1};
}

// The 16 bytes of an address in network order, and back.
constexpr Address6 address6FromBytes(const uint8_t bytes[16]) {
  Address6 a;
  for (int i = 0; i < 8; ++i) a.high = (a.high << 8) | bytes[i];
  for (int i = 8; i < 16; ++i) a.low = (a.low << 8) | bytes[i];
  return a;
}
constexpr void address6ToBytes(Address6 a, uint8_t out[16]) {
  for (int i = 7; i >= 0; --i, a.high >>= 8) out[i] = uint8_t(a.high);
  for (int i = 15; i >= 8; --i, a.low >>= 8) out[i] = uint8_t(a.low);
}

// ::ffff:0:0/96, where IPv4 addresses sit in IPv6 (RFC 4291 2.5.5.2).
constexpr Address6 kMappedFirst{0, 0x0000FFFF00000000ull};
constexpr Address6 kMappedLast{0, 0x0000FFFFFFFFFFFFull};
constexpr bool isMappedIpv4(Address6 a) { return a.high == 0 && (a.low >> 32) == 0xFFFF; }
constexpr Address6 mappedAddress(uint32_t v4) { return Address6{0, 0x0000FFFF00000000ull | v4}; }

}  // namespace gazet
