#include "library/loaded_data6.h"

#include <cstring>

#include "gazetfmt/gazet6_view.h"
#include "gazetfmt/packed_block.h"

namespace gazet {
namespace {

// The plain image of a checked file: the file itself, or its header and
// the unpacked payload.
LoadStatus plainImage(OwnedBytes file, const Gazet6Header& h, OwnedBytes* image) {
  if (h.packedFlag == 0) {
    *image = static_cast<OwnedBytes&&>(file);
    return LoadStatus::kLoaded;
  }
  // The block holds its 13-byte head and runs to the end of the file.
  if (h.packedFlag != 1 || h.packedLength < kPackedHeadSize ||
      uint64_t(kGazet6HeaderSize) + h.packedLength != file.size) {
    return LoadStatus::kDamaged;
  }
  if (!image->allocate(kGazet6HeaderSize + size_t(h.unpackedLength))) return LoadStatus::kNoMemory;
  uint8_t* out = image->data.get();
  const UnpackStatus unpacked =
      unpackBlock(ByteSpan(file.data.get() + kGazet6HeaderSize, h.packedLength), out + kGazet6HeaderSize,
                    h.unpackedLength);
  if (unpacked != UnpackStatus::kOk) {
    *image = OwnedBytes();
    return unpacked == UnpackStatus::kBadProperties ? LoadStatus::kBadProperties : LoadStatus::kUnpackFailed;
  }
  std::memcpy(out, file.data.get(), kGazet6HeaderSize);
  return LoadStatus::kLoaded;
}

}  // namespace

LoadStatus loadGazet6DataFromBytes(OwnedBytes file, LoadedData6* out) {
  Gazet6Header h;
  if (!Gazet6Header::decodeFrom(file.span(), &h)) return LoadStatus::kDamaged;
  if (imageChecksum(file.span()) != h.checksum) return LoadStatus::kDamaged;
  if (!isGazet6File(file.span()) || h.version != kGazet6Version) return LoadStatus::kBadVersion;
  OwnedBytes image;
  const LoadStatus unpacked = plainImage(static_cast<OwnedBytes&&>(file), h, &image);
  if (unpacked != LoadStatus::kLoaded) return unpacked;
  Gazet6View view;
  if (!openGazet6View(image.span(), &view)) return LoadStatus::kDamaged;
  switch (buildTable6(view, &out->table)) {
    case Table6Status::kBuilt: break;
    case Table6Status::kDamaged: return LoadStatus::kDamaged;
    case Table6Status::kNoMemory: return LoadStatus::kNoMemory;
  }
  out->recordCount = h.recordCount;
  out->packed = h.isPacked();
  formatDateText(h.buildTime, out->dateText);
  return LoadStatus::kLoaded;
}

}  // namespace gazet
