// zlib's sum, the Linux build's crc32: faster than crc32Sliced here.
#include "common/crc32.h"

#include <zlib.h>

#include <algorithm>

namespace gazet {

uint32_t crc32(ByteSpan bytes) {
  // zlib takes 32-bit lengths; feed larger inputs in pieces.
  uLong crc = ::crc32(0L, Z_NULL, 0);
  const uint8_t* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    uInt piece = static_cast<uInt>(std::min<size_t>(left, 1u << 30));
    crc = ::crc32(crc, p, piece);
    p += piece;
    left -= piece;
  }
  return static_cast<uint32_t>(crc);
}

}  // namespace gazet
