#include "library/data_file.h"

#include "common/whole_file.h"

namespace gazet {

LoadStatus readDataFile(const char* path, OwnedBytes* out) {
  const WholeFileStatus status = readWholeFile(path, [out](size_t size) {
    return out->allocate(size) ? out->data.get() : nullptr;
  });
  // A short read would leave bytes of the buffer unset: nothing is kept.
  if (status != WholeFileStatus::kRead) *out = OwnedBytes();
  switch (status) {
    case WholeFileStatus::kRead: return LoadStatus::kLoaded;
    case WholeFileStatus::kCannotOpen: return LoadStatus::kCannotOpen;
    case WholeFileStatus::kNoMemory: return LoadStatus::kNoMemory;
    // Every size and offset of the format is 32-bit; a folder is no file to read.
    default: return LoadStatus::kCannotRead;
  }
}

}  // namespace gazet
