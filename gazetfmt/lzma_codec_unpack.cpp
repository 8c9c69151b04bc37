// Unpacking with the LZMA SDK's one-call decoder. Its source, LzmaDec.c of
// Debian's lzma-dev, is compiled into this target from where the package
// installs it; its header is found by -iquote (gazetfmt/CMakeLists.txt).
#include "gazetfmt/lzma_codec.h"

#include <cstdlib>

#include "LzmaDec.h"

namespace gazet {
namespace {

constexpr uint8_t kFirstBadPropertyByte = 9 * 5 * 5;

void* allocateWorkArea(void*, size_t size) { return std::malloc(size); }
void releaseWorkArea(void*, void* address) { std::free(address); }

}  // namespace

UnpackStatus unpackLzma(const uint8_t properties[kLzmaPropertiesSize], ByteSpan stream,
                        uint8_t* out, size_t outLength) {
  static_assert(kLzmaPropertiesSize == LZMA_PROPS_SIZE);
  if (properties[0] >= kFirstBadPropertyByte) return UnpackStatus::kBadProperties;
  ISzAlloc workArea = {allocateWorkArea, releaseWorkArea};
  SizeT produced = outLength, consumed = stream.size();
  ELzmaStatus ending;
  // LZMA_FINISH_END: at outLength the stream must be over, either without
  // an end marker (the range coder drained) or with one right there; a
  // match that runs on past outLength is a corrupt stream.
  const SRes result = LzmaDecode(out, &produced, stream.data(), &consumed, properties,
                                 LZMA_PROPS_SIZE, LZMA_FINISH_END, &ending, &workArea);
  switch (result) {
    case SZ_OK: return produced == outLength ? UnpackStatus::kOk : UnpackStatus::kDecodeError;
    case SZ_ERROR_MEM: return UnpackStatus::kNoMemory;
    case SZ_ERROR_UNSUPPORTED: return UnpackStatus::kBadProperties;
    default: return UnpackStatus::kDecodeError;
  }
}

}  // namespace gazet
