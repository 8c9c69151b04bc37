/*
 * Converts the head of a packed block to and from bytes, and unpacks a block with the properties
 * found there.
 */
#include "gazetfmt/packed_block.h"

#include <cstring>

namespace gazet {

void PackedHead::encodeTo(uint8_t* dst) const {
  std::memcpy(dst + kPropertiesAt, properties, kLzmaPropertiesSize);
  putU64(dst + kPayloadLengthAt, payloadLength);
}

bool PackedHead::decodeFrom(ByteSpan block, PackedHead* out) {
  if (block.size() < kPackedHeadSize) return false;
  std::memcpy(out->properties, block.data() + kPropertiesAt, kLzmaPropertiesSize);
  out->payloadLength = getU64(block.data() + kPayloadLengthAt);
  return true;
}

UnpackStatus unpackBlock(ByteSpan block, uint8_t* out, size_t outLength) {
  PackedHead head;
  if (!PackedHead::decodeFrom(block, &head)) return UnpackStatus::kDecodeError;
  // The head's payloadLength is not consulted: outLength alone sets how many bytes the stream must
  // yield.
  return unpackLzma(head.properties, block.subspan(kPackedHeadSize), out, outLength);
}

}  // namespace gazet
