#include "library/data_file.h"

#include "common/huge_pages.h"
#include "common/whole_file.h"
#include "library/worker_thread.h"

namespace gazet {
namespace {

LoadStatus loadStatusOf(WholeFileStatus status) {
  switch (status) {
    case WholeFileStatus::kRead: return LoadStatus::kLoaded;
    case WholeFileStatus::kCannotOpen: return LoadStatus::kCannotOpen;
    case WholeFileStatus::kNoMemory: return LoadStatus::kNoMemory;
    // Every size and offset of the format is 32-bit; a folder is no file to read.
    default: return LoadStatus::kCannotRead;
  }
}

#ifndef GAZET_SMALL_CODE
// A file from this size on is read in parts on threads of their own: the
// copy out of the page cache, and the faults of the fresh block it goes
// to, then run side by side. Each part is whole huge pages, so that every
// page of the block is faulted in by one thread.
constexpr size_t kPartedFrom = size_t(8) << 20;
constexpr unsigned kMaxReadParts = 8;

struct PartRead {
  const FileReader* file = nullptr;
  uint8_t* bytes = nullptr;
  size_t from = 0, to = 0;
  WholeFileStatus status = WholeFileStatus::kRead;

  static void run(void* argument) {
    PartRead& p = *static_cast<PartRead*>(argument);
    p.status = readFileAt(*p.file, p.from, p.bytes + p.from, p.to - p.from);
  }
};

// The parts' outcome: the first part's that failed, in the file's order.
WholeFileStatus readParts(const FileReader& file, uint8_t* bytes, unsigned threads) {
  const size_t hugePages = (file.size + kHugePageSize - 1) / kHugePageSize;
  const unsigned n = unsigned(hugePages < threads ? hugePages : threads);
  const size_t perPart = (hugePages + n - 1) / n * kHugePageSize;
  PartRead parts[kMaxReadParts];
  WorkerThread workers[kMaxReadParts];
  for (unsigned i = 0; i < n; ++i) {
    const size_t from = i * perPart < file.size ? i * perPart : file.size;
    const size_t to = from + perPart < file.size ? from + perPart : file.size;
    parts[i] = PartRead{&file, bytes, from, to, WholeFileStatus::kRead};
    if (i > 0) startWorker(WorkerTask{PartRead::run, &parts[i]}, &workers[i]);
  }
  PartRead::run(&parts[0]);
  WholeFileStatus status = WholeFileStatus::kRead;
  for (unsigned i = 0; i < n; ++i) {
    if (i > 0) joinWorker(&workers[i]);
    if (status == WholeFileStatus::kRead) status = parts[i].status;
  }
  return status;
}
#endif

}  // namespace

LoadStatus readDataFile(const char* path, OwnedBytes* out, [[maybe_unused]] unsigned threads) {
  FileReader file;
  WholeFileStatus status = openFileReader(path, &file);
  if (status != WholeFileStatus::kRead) return loadStatusOf(status);
  if (!out->allocate(file.size)) {
    status = WholeFileStatus::kNoMemory;
#ifndef GAZET_SMALL_CODE
  // The DLL, held to its size, reads in one piece.
  } else if (threads > 1 && file.size >= kPartedFrom) {
    status = readParts(file, out->data.get(), threads < kMaxReadParts ? threads : kMaxReadParts);
#endif
  } else {
    status = readFileAt(file, 0, out->data.get(), file.size);
  }
  closeFileReader(&file);
  // A short read would leave bytes of the buffer unset: nothing is kept.
  if (status != WholeFileStatus::kRead) *out = OwnedBytes();
  return loadStatusOf(status);
}

}  // namespace gazet
