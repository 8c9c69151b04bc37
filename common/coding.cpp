#include "common/coding.h"

#include <cstring>

namespace gazet {

bool findTextEnd(ByteSpan bytes, uint64_t pos, size_t* length) {
  if (pos >= bytes.size()) return false;
  const size_t at = size_t(pos);  // below bytes.size(): fits a size_t
  const void* nul = std::memchr(bytes.data() + at, 0, bytes.size() - at);
  if (nul == nullptr) return false;
  // memchr found it at or after the start: the difference is not negative.
  *length = size_t(static_cast<const uint8_t*>(nul) - (bytes.data() + at));
  return true;
}

}  // namespace gazet
