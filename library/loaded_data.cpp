#include "library/loaded_data.h"

#include "library/data_file.h"
#include "library/data_image.h"
#include "library/worker_thread.h"

namespace gazet {
namespace {

// Index entries that each thread of a build should have at least: below
// that, starting a thread costs about what it saves.
constexpr uint64_t kEntriesPerThread = uint64_t(1) << 15;

// The checksum of a file as stored, as work for a thread.
struct ChecksumTask {
  ByteSpan file;
  const GazetHeader* header = nullptr;
  bool holds = false;

  static void run(void* task) {
    ChecksumTask& t = *static_cast<ChecksumTask*>(task);
    t.holds = checksumHolds(t.file, *t.header);
  }
};

// Validates the plain image and builds its table into `out`.
LoadStatus buildFrom(OwnedBytes image, LoadedData* out, BuildThreads threads) {
  GazetView view;
  if (!openGazetView(image.span(), &view)) return LoadStatus::kDamaged;
  // The header is read before the table may overwrite its bytes.
  const GazetHeader header = view.header;
  const uint64_t useful = 1 + (view.spanCount + view.detailCount) / kEntriesPerThread;
  if (threads.threads > useful) threads.threads = unsigned(useful);
  switch (buildLookupTable(view, &out->table, &image, threads)) {
    case TableStatus::kBuilt: break;
    case TableStatus::kDamaged: return LoadStatus::kDamaged;
    case TableStatus::kNoMemory: return LoadStatus::kNoMemory;
  }
  out->recordCount = header.recordCount;
  // Unpacking keeps the header as stored, packed flag included.
  out->packed = header.isPacked();
  formatDateText(header.buildTime, out->dateText);
  return LoadStatus::kLoaded;
}

}  // namespace

LoadStatus loadGazetDataFromBytes(OwnedBytes file, LoadedData* out, unsigned threads) {
  OwnedBytes image;
  if (threads <= 1) {
    const LoadStatus status = unpackDataImage(std::move(file), &image);
    if (status != LoadStatus::kLoaded) return status;
    return buildFrom(std::move(image), out, BuildThreads());
  }
  // The checksum runs beside the rest; whether it holds decides first.
  GazetHeader h;
  if (!GazetHeader::decodeFrom(file.span(), &h)) return LoadStatus::kDamaged;
  ChecksumTask checksum{file.span(), &h};
  const WorkerTask checksumTask{ChecksumTask::run, &checksum};
  if (!h.isPacked() && h.version == kGazetVersion) {
    // The plain file is the image: beside the build, which leaves its
    // block as it is until the checksum has run.
    unpackUnsealed(&file, h, &image);
    const LoadStatus status = buildFrom(std::move(image), out, BuildThreads{threads, checksumTask});
    return checksum.holds ? status : LoadStatus::kDamaged;
  }
  WorkerThread thread;
  startWorker(checksumTask, &thread);
  const LoadStatus status = unpackUnsealed(&file, h, &image);
  joinWorker(&thread);
  if (!checksum.holds) return LoadStatus::kDamaged;
  if (status != LoadStatus::kLoaded) return status;
  file = OwnedBytes();
  return buildFrom(std::move(image), out, BuildThreads{threads, WorkerTask()});
}

LoadStatus loadGazetData(const char* path, LoadedData* out, unsigned threads) {
  OwnedBytes file;
  LoadStatus status = readDataFile(path, &file, threads);
  if (status != LoadStatus::kLoaded) return status;
  return loadGazetDataFromBytes(std::move(file), out, threads);
}

}  // namespace gazet
