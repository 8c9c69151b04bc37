// Dotted-decimal form of an IPv4 address: the most significant byte first,
// each byte in decimal without leading zeros.
#pragma once

#include <cstdint>
#include <string>

namespace gazet {

// Longest form: "255.255.255.255".
constexpr size_t kMaxDottedAddressLength = 15;

// Writes the dotted form at out (room for kMaxDottedAddressLength bytes, no
// terminator) and returns the end of what it wrote.
char* appendDottedAddress(char* out, uint32_t address);
std::string formatDottedAddress(uint32_t address);

}  // namespace gazet
