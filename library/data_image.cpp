/*
 * Turns the bytes of a stored file into a plain image. The header is decoded first, then the
 * checksum is taken over the file as stored, then the version is compared, and only then is the
 * payload unpacked or the plain block moved over. The first step that fails decides the status, so
 * a file with a bad checksum is reported as damaged whatever its version byte says.
 */
#include "library/data_image.h"

#include <cstring>

#include "gazetfmt/gazet_format.h"
#include "gazetfmt/packed_block.h"

namespace gazet {
namespace {

LoadStatus loadStatusOf(UnpackStatus status) {
  switch (status) {
    case UnpackStatus::kOk: return LoadStatus::kLoaded;
    case UnpackStatus::kBadProperties: return LoadStatus::kBadProperties;
    case UnpackStatus::kNoMemory: return LoadStatus::kNoMemory;
    case UnpackStatus::kDecodeError: return LoadStatus::kUnpackFailed;
  }
  return LoadStatus::kUnpackFailed;
}

LoadStatus unpackPacked(const OwnedBytes& file, const GazetHeader& h, OwnedBytes* image) {
  // Held in 64 bits so that p + c cannot wrap for 32-bit values: 0xFFFFFFF0 + 0x20 gives
  // 0x100000010, which the bounds check refuses, not 0x10.
  const uint64_t p = h.packedOffset, c = h.packedLength, u = h.unpackedLength;
  // The block must lie inside the file and hold at least its 13-byte head.
  if (c < kPackedHeadSize || p + c > file.size) return LoadStatus::kDamaged;
  if (!image->allocate(size_t(p + u))) return LoadStatus::kNoMemory;
  uint8_t* out = image->data.get();
  ByteSpan block(file.data.get() + p, size_t(c));
  const LoadStatus unpacked = loadStatusOf(unpackBlock(block, out + p, size_t(u)));
  if (unpacked != LoadStatus::kLoaded) {
    *image = OwnedBytes();
    return unpacked;
  }
  // The payload was unpacked at p, its offset in the file too, so these bytes fill the front
  // exactly.
  std::memcpy(out, file.data.get(), size_t(p));
  return LoadStatus::kLoaded;
}

}  // namespace

LoadStatus unpackDataImage(OwnedBytes file, OwnedBytes* image) {
  GazetHeader h;
  if (!GazetHeader::decodeFrom(file.span(), &h)) return LoadStatus::kDamaged;
  if (!checksumHolds(file.span(), h)) return LoadStatus::kDamaged;
  return unpackUnsealed(&file, h, image);
}

bool checksumHolds(ByteSpan file, const GazetHeader& h) { return imageChecksum(file) == h.checksum; }

LoadStatus unpackUnsealed(OwnedBytes* file, const GazetHeader& h, OwnedBytes* image) {
  if (h.version != kGazetVersion) return LoadStatus::kBadVersion;
  if (!h.isPacked()) {
    *image = std::move(*file);
    return LoadStatus::kLoaded;
  }
  return unpackPacked(*file, h, image);
}

}  // namespace gazet
