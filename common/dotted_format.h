// Dotted-decimal form of an IPv4 address: the most significant byte first,
// each byte in decimal without leading zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace gazet {

// Longest form: "255.255.255.255".
constexpr size_t kMaxDottedAddressLength = 15;
// Room appendDottedAddress needs at `out`: it stores whole 4-byte pieces,
// and the bytes past the returned end are scratch.
constexpr size_t kDottedAddressRoom = 16;

// Writes the dotted form at out and returns the end of the form.
char* appendDottedAddress(char* out, uint32_t address);
std::string formatDottedAddress(uint32_t address);

}  // namespace gazet
