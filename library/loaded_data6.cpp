#include "library/loaded_data6.h"

#include <cstring>

#include "gazetfmt/gazet6_view.h"
#include "gazetfmt/packed_block.h"
#include "library/worker_thread.h"

namespace gazet {
namespace {

// The plain image of a checked packed file (packedFlag not 0): its header
// and the unpacked payload.
LoadStatus unpackedImage(const OwnedBytes& file, const Gazet6Header& h, OwnedBytes* image) {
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

// The table and fields of the plain image `image` into `out`.
LoadStatus buildFrom(ByteSpan image, const Gazet6Header& h, LoadedData6* out) {
  Gazet6View view;
  if (!openGazet6View(image, &view)) return LoadStatus::kDamaged;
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

// Unpacks a packed file and builds the table of its plain image or, for a
// plain file, of the file itself.
LoadStatus unpackAndBuild(const OwnedBytes& file, const Gazet6Header& h, LoadedData6* out) {
  if (h.packedFlag == 0) return buildFrom(file.span(), h, out);
  OwnedBytes image;
  const LoadStatus unpacked = unpackedImage(file, h, &image);
  return unpacked == LoadStatus::kLoaded ? buildFrom(image.span(), h, out) : unpacked;
}

// The seal of a file, as work for a thread.
struct SealTask {
  ByteSpan file;
  uint32_t expected = 0;
  bool holds = false;

  static void run(void* task) {
    SealTask& t = *static_cast<SealTask*>(task);
    t.holds = imageChecksum(t.file) == t.expected;
  }
};

}  // namespace

LoadStatus loadGazet6DataFromBytes(OwnedBytes file, LoadedData6* out, unsigned threads) {
  Gazet6Header h;
  if (!Gazet6Header::decodeFrom(file.span(), &h)) return LoadStatus::kDamaged;
  const bool known = isGazet6File(file.span()) && h.version == kGazet6Version;
  if (threads <= 1) {
    if (imageChecksum(file.span()) != h.checksum) return LoadStatus::kDamaged;
    if (!known) return LoadStatus::kBadVersion;
    return unpackAndBuild(file, h, out);
  }
  // The seal is computed on a thread beside the unpacking and the build,
  // which only read the file and check every record themselves; the seal
  // decides first, as on one thread.
  SealTask seal{file.span(), h.checksum};
  WorkerThread thread;
  startWorker(WorkerTask{SealTask::run, &seal}, &thread);
  LoadStatus status = known ? unpackAndBuild(file, h, out) : LoadStatus::kBadVersion;
  joinWorker(&thread);
  if (!seal.holds) status = LoadStatus::kDamaged;
  // Nothing is kept of a load that fails.
  if (status != LoadStatus::kLoaded) out->table = Table6();
  return status;
}

}  // namespace gazet
