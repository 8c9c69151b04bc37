#include "gazetfmt/packed_block.h"

#include <cstring>

namespace gazet {
namespace {

// Kept free behind the block, as the classic in-memory encoder needs it for
// its filter byte: a block that takes it is not worth storing.
constexpr size_t kFilterByteRoom = 1;

}  // namespace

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

PackCode packPayload(ByteSpan payload, Bytes* block, const PackProgress& progress) {
  block->clear();
  const uint64_t size = payload.size();
  // Refused before the block's room is taken.
  if (size > kMaxPackDictionary) return kPackEncoderError;
  if (size < kFilterByteRoom + kPackedHeadSize + 1) return kPackNoRoom;
  const size_t room = size_t(size) - kFilterByteRoom;
  block->assign(room, 0);
  PackedHead head;
  head.payloadLength = size;
  size_t produced = 0;
  PackCode code = packLzma(payload, block->data() + kPackedHeadSize, room - kPackedHeadSize,
                           &produced, head.properties, progress);
  if (code != kPackOk) {
    block->clear();
    return code;
  }
  head.encodeTo(block->data());
  block->resize(kPackedHeadSize + produced);
  return kPackOk;
}

UnpackStatus unpackPayload(ByteSpan block, uint8_t* out, size_t outLength) {
  PackedHead head;
  if (!PackedHead::decodeFrom(block, &head)) return UnpackStatus::kDecodeError;
  return unpackLzma(head.properties, block.subspan(kPackedHeadSize), out, outLength);
}

}  // namespace gazet
