// The one place that knows the LZMA codec: pack a payload into a raw LZMA1
// stream without an end marker, unpack a raw stream of known length. What
// surrounds the stream in a file is the file format's business.
//
// Two implementations of one stream format: packing is liblzma's encoder
// (lzma_codec_pack.cpp, target gazet_gazetfmt_pack), unpacking the LZMA
// SDK's decoder (lzma_codec_unpack.cpp, in gazet_gazetfmt), which needs no
// library of its own, so that the lookup library links no liblzma.
#pragma once

#include <cstdint>
#include <functional>

#include "common/coding.h"

namespace gazet {

// Result codes of packing, as the tool prints them.
enum PackCode : int {
  kPackOk = 0,
  kPackEncoderError = 1,  // the encoder failed, or the dictionary is above 2^28 bytes
  kPackNoMemory = 2,
  kPackNoRoom = 3,        // the output does not fit into the room it was given
};

constexpr uint32_t kMaxPackDictionary = 1u << 28;
constexpr size_t kLzmaPropertiesSize = 5;

// Called now and then with the bytes of the payload consumed so far.
using PackProgress = std::function<void(uint64_t done, uint64_t total)>;

// Packs `payload` (lc 3, lp 0, pb 2, BT4, nice length 64, the dictionary the
// payload's length) into the `capacity` bytes at `out`; the stream's length
// goes to *produced and the 5 property bytes that a decoder needs (the
// dictionary size stored as the payload's length) to `properties`.
// kPackNoRoom when the stream does not fit.
PackCode packLzma(ByteSpan payload, uint8_t* out, size_t capacity, size_t* produced,
                  uint8_t properties[kLzmaPropertiesSize], const PackProgress& progress = nullptr);

enum class UnpackStatus {
  kOk,
  kBadProperties,  // first property byte 225 or more
  kNoMemory,       // no memory for the decoder's work area
  kDecodeError,    // corrupt stream, or one that ends before outLength bytes
};

// The version of the LZMA encoder linked in, for the version text.
const char* lzmaCodecVersion();

// Decodes `stream` into exactly `outLength` bytes at `out`; a stream with or
// without an end marker after those bytes is accepted. Decoding stops at
// outLength. `out` is the decoder's whole history, so the stored dictionary
// size allocates nothing; the work area it takes from the C heap is its
// probability tables, 16 KiB for the properties packLzma writes and at most
// 6 MiB (lc 8, lp 4). What is in `out` after a failure is unspecified.
UnpackStatus unpackLzma(const uint8_t properties[kLzmaPropertiesSize], ByteSpan stream,
                        uint8_t* out, size_t outLength);

}  // namespace gazet
