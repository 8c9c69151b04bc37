/*
 * Formats an IPv4 address by plain digit arithmetic; the string form runs the buffer form on a
 * stack array.
 */
#include "common/dotted_address.h"

namespace gazet {

char* appendDottedAddress(char* out, uint32_t address) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    unsigned byte = (address >> shift) & 0xFF;
    if (byte >= 100) *out++ = char('0' + byte / 100);
    // Tests the whole byte, so 105 keeps its middle 0.
    if (byte >= 10) *out++ = char('0' + byte / 10 % 10);
    *out++ = char('0' + byte % 10);
    if (shift != 0) *out++ = '.';
  }
  return out;
}

std::string formatDottedAddress(uint32_t address) {
  char buf[kMaxDottedAddressLength];
  char* end = appendDottedAddress(buf, address);
  return std::string(buf, end);
}

}  // namespace gazet
