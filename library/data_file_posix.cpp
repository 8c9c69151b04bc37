#include "library/data_file.h"

#include <cstdint>
#include <cstdio>

namespace gazet {
namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

LoadStatus readDataFile(const char* path, OwnedBytes* out) {
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path, "rb"));
  if (!file) return LoadStatus::kCannotOpen;
  FILE* f = file.get();
  if (std::fseek(f, 0, SEEK_END) != 0) return LoadStatus::kCannotRead;
  long end = std::ftell(f);
  // Every size and offset of the format is 32-bit; a folder reports an
  // end far beyond that as well.
  if (end < 0 || uint64_t(end) > UINT32_MAX) return LoadStatus::kCannotRead;
  if (std::fseek(f, 0, SEEK_SET) != 0) return LoadStatus::kCannotRead;
  size_t size = size_t(end);
  if (!out->allocate(size)) return LoadStatus::kNoMemory;
  // A short read would leave bytes of the buffer unset: refuse it.
  if (std::fread(out->data.get(), 1, size, f) != size) {
    *out = OwnedBytes();
    return LoadStatus::kCannotRead;
  }
  return LoadStatus::kLoaded;
}

}  // namespace gazet
