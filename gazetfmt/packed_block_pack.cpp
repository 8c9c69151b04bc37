// Packing a payload into its block: liblzma's encoder, so in
// gazet_gazetfmt_pack with lzma_codec_pack.cpp.
#include "gazetfmt/packed_block.h"

namespace gazet {
namespace {

// Kept free behind the block, as the classic in-memory encoder needs it for
// its filter byte: a block that takes it is not worth storing.
constexpr size_t kFilterByteRoom = 1;

}  // namespace

PackCode packBlock(ByteSpan payload, Bytes* block, const PackProgress& progress) {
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

}  // namespace gazet
