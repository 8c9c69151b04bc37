#include "library/dotted_lenient_parse.h"

namespace gazet {

uint32_t parseDottedLenient(const char* text) {
  if (text == nullptr) return 0;
  uint32_t address = 0;
  uint8_t part = 0;
  // Bytes are taken unsigned; a signed char would give the same part, as
  // the arithmetic is modulo 256 either way.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    if (*p == '.') {
      address = address * 256 + part;
      part = 0;
    } else {
      part = uint8_t(part * 10 + *p - 48);
    }
  }
  return address * 256 + part;
}

}  // namespace gazet
