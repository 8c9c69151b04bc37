// One address of gazet-lookup's input (an argument or a line of standard
// input), read strictly: what is not an address is said so, never guessed.
#pragma once

#include <cstdint>
#include <string_view>

namespace gazet {

enum class InputKind {
  kAddress,  // *address set
  kBlank,    // nothing but blanks
  kNotIpv4,  // not a dotted quad (nor, with --int, a 32-bit decimal number)
  kIpv6,     // looks like an IPv6 address, which the data does not cover
};

struct ReadAddress {
  InputKind kind = InputKind::kBlank;
  uint32_t address = 0;
  std::string_view text;  // the input without the blanks around it and without a BOM
};

// Drops a leading UTF-8 byte order mark and the spaces, tabs, CRs and LFs
// around the text, then reads a dotted quad, or with `integers` also a
// decimal number of 0 to 4294967295 without leading zeros.
ReadAddress readAddress(std::string_view input, bool integers);

}  // namespace gazet
