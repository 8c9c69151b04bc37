// The Windows build's crc32: the tables of crc32Sliced, where zlib's
// static code would add 7.5 KiB to the DLL.
#include "common/crc32.h"

namespace gazet {

uint32_t crc32(ByteSpan bytes) { return crc32Sliced(bytes); }

}  // namespace gazet
