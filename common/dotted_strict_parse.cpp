/*
 * Reads the text in one left-to-right pass, shifting each part into the address, and stores the
 * result only after the whole text has matched.
 */
#include "common/dotted_strict_parse.h"

namespace gazet {

bool parseDottedStrict(std::string_view text, uint32_t* out) {
  uint32_t address = 0;
  size_t i = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (i >= text.size() || text[i] != '.') return false;
      ++i;
    }
    const size_t first = i;
    uint32_t value = 0;
    // Stopping after three digits bounds value at 999, so it cannot overflow; "1.2.3.1000" leaves
    // its last 0 unread.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - first < 3) {
      value = value * 10 + uint32_t(text[i] - '0');
      ++i;
    }
    const size_t digits = i - first;
    if (digits == 0 || value > 255 || (digits > 1 && text[first] == '0')) return false;
    address = address << 8 | value;
  }
  if (i != text.size()) return false;  // a fourth digit, a fifth part, anything after
  *out = address;
  return true;
}

}  // namespace gazet
