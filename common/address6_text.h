// IPv6 addresses as text: a strict reading of every form of RFC 4291 2.2
// and the one form of RFC 5952 to write. Plain pointers and lengths, no
// allocation: the lookup library uses both.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/address6.h"

namespace gazet {

// Room for any text formatAddress6 writes, and its NUL (the length of
// "ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255" and one).
constexpr size_t kAddress6TextSize = 46;

// True, with the address in *out, when the `length` bytes at `text` are one
// IPv6 address in a form of RFC 4291 2.2: eight groups of one to four hex
// digits (either case) joined by ':'; or fewer groups with one "::" standing
// for one or more zero groups; either with the last two groups written as a
// dotted-quad IPv4 address (four decimal parts 0 to 255 without leading
// zeros). Anything else is refused and leaves *out untouched: a zone id
// ("%eth0"), brackets, a prefix length, blanks, a fifth digit in a group, a
// second "::", a lone ':' at either end, a dotted part that is not last, a
// NUL or any other byte.
bool parseAddress6(const char* text, size_t length, Address6* out);

// Writes `address` in the form of RFC 5952 and a NUL into `out`
// (kAddress6TextSize bytes at least); returns the length without the NUL.
// Lowercase hex digits without leading zeros; the longest run of two or
// more zero groups (the first of equal runs) as "::"; an IPv4-mapped
// address (::ffff:0:0/96) with its last 32 bits as a dotted quad, as RFC
// 5952 section 5 recommends for that well-known prefix.
size_t formatAddress6(Address6 address, char* out);

}  // namespace gazet
