// The packed form of gazet.dat: the header stays in front, unpacked, and the
// whole payload (record area and both indexes) follows as one block,
//   5 LZMA property bytes | payload length (u64) | raw LZMA1 stream
// the same head as the classic stand-alone LZMA format. The header's packed
// fields (GazetHeader::markPacked) say where the block lies, how long it is
// and how long it unpacks.
#pragma once

#include <cstdint>

#include "common/coding.h"
#include "gazetfmt/gazet_format.h"
#include "gazetfmt/lzma_codec.h"

namespace gazet {

// The 13 bytes in front of the stream (kPackedHeadSize).
struct PackedHead {
  static constexpr size_t kPropertiesAt = 0;
  static constexpr size_t kPayloadLengthAt = kLzmaPropertiesSize;

  uint8_t properties[kLzmaPropertiesSize] = {};  // codec parameters and dictionary size
  uint64_t payloadLength = 0;  // what the stream unpacks to; readers go by unpackedLength

  void encodeTo(uint8_t* dst) const;  // writes kPackedHeadSize bytes
  // False when the block is shorter than its head.
  static bool decodeFrom(ByteSpan block, PackedHead* out);
};
static_assert(PackedHead::kPayloadLengthAt + 8 == kPackedHeadSize);

// Packs `payload` into its block, head and stream (target
// gazet_gazetfmt_pack). The block must stay below
// the payload's length with one byte to spare (the filter byte of the
// classic in-memory format): a payload under 15 bytes never fits. The codes
// are those of packLzma; `block` is empty unless packing succeeds.
PackCode packBlock(ByteSpan payload, Bytes* block, const PackProgress& progress = nullptr);

// Unpacks a block into exactly `outLength` bytes at `out`, with the
// properties from its head (unpackLzma). kDecodeError when the block is
// shorter than its head.
UnpackStatus unpackBlock(ByteSpan block, uint8_t* out, size_t outLength);

}  // namespace gazet
