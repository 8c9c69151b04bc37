// Payloads for the packing tests: one that packs well, one that does not.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/coding.h"

namespace gazet {

// Repeating text with slow changes, as record areas are.
inline Bytes samplePayload(size_t size) {
  Bytes b(size);
  const char* text = "gazet location text ";
  for (size_t i = 0; i < size; ++i) b[i] = uint8_t(size_t(uint8_t(text[i % 20])) + (i / 997) % 3);
  return b;
}

// Pseudo-random bytes: no packer makes them smaller.
inline Bytes noisePayload(size_t size) {
  Bytes b(size);
  uint32_t x = 12345;
  for (uint8_t& v : b) v = uint8_t((x = x * 1103515245 + 12345) >> 24);
  return b;
}

}  // namespace gazet
