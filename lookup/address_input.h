// One address of gazet-lookup's input (an argument or a line of standard
// input), read strictly: what is not an address is said so, never guessed.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/address6.h"

namespace gazet {

enum class InputKind {
  kAddress,   // an IPv4 address: *address set
  kAddress6,  // an IPv6 address (an IPv4-mapped one too): *address6 set
  kBlank,     // nothing but blanks
  kNotIpv4,   // no colon, and not a dotted quad (nor, with --int, a 32-bit decimal number)
  kNotIpv6,   // with a colon, and no IPv6 address (a zone id, brackets, a prefix length, a port)
};

struct ReadAddress {
  InputKind kind = InputKind::kBlank;
  uint32_t address = 0;
  Address6 address6;
  std::string_view text;  // the input without the blanks around it and without a BOM
};

// Drops a leading UTF-8 byte order mark and the spaces, tabs, CRs and LFs
// around the text, then reads a dotted quad, or with `integers` also a
// decimal number of 0 to 4294967295 without leading zeros, or an IPv6
// address in any text form of RFC 4291 2.2.
ReadAddress readAddress(std::string_view input, bool integers);

}  // namespace gazet
