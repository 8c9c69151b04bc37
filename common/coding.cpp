#include "common/coding.h"

#include <cstring>

namespace gazet {

bool findTextEnd(ByteSpan bytes, uint64_t pos, size_t* length) {
  if (pos >= bytes.size()) return false;
  const void* nul = std::memchr(bytes.data() + pos, 0, bytes.size() - pos);
  if (nul == nullptr) return false;
  *length = static_cast<const uint8_t*>(nul) - (bytes.data() + pos);
  return true;
}

}  // namespace gazet
