#include "common/utf8.h"

#include <cstring>

namespace gazet {

bool isValidUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t size = bytes.size();
  size_t at = 0;
  while (at < size) {
    // Eight ASCII bytes at a time.
    if (size - at >= 8) {
      uint64_t word;
      std::memcpy(&word, p + at, 8);
      if ((word & 0x8080808080808080ull) == 0) {
        at += 8;
        continue;
      }
    }
    const size_t length = utf8SequenceLength(p + at, size - at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

char32_t nextUtf8Character(std::string_view bytes, size_t* at) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + *at;
  const size_t length = utf8SequenceLength(p, bytes.size() - *at);
  if (length == 0) {
    *at += 1;
    return 0xFFFD;
  }
  *at += length;
  static constexpr uint8_t kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t c = p[0] & kLeadBits[length];
  for (size_t k = 1; k < length; ++k) c = (c << 6) | (p[k] & 0x3Fu);
  return c;
}

}  // namespace gazet
