// The address that a dotted text stands for, as the lookup library reads it:
// no validation and no error, every text gives some address.
#pragma once

#include <cstdint>

namespace gazet {

// Each "." shifts the address left by a byte and adds the part read so far;
// any other character makes part = part * 10 + (code - 48), kept to 8 bits.
// So "10.1" is 0.0.10.1, "1.2.3.4.5" is 2.3.4.5, "256.1.1.1" is 0.1.1.1, and
// "" (or a null pointer) is 0.
uint32_t parseDottedLenient(const char* text);

}  // namespace gazet
