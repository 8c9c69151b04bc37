// The whole-file read through the C library: opened, sized by moving to its
// end, read back from the start in one call.
#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "common/whole_file.h"

namespace gazet {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

WholeFileStatus readWholeFile(const char* path, const WholeFileRoom& room) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
  if (!file) return WholeFileStatus::kCannotOpen;
  std::FILE* f = file.get();
  // A folder opens for reading here but has no bytes to give.
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) return WholeFileStatus::kFolder;
  if (std::fseek(f, 0, SEEK_END) != 0) return WholeFileStatus::kCannotSize;
  const long end = std::ftell(f);
  if (end < 0 || std::fseek(f, 0, SEEK_SET) != 0) return WholeFileStatus::kCannotSize;
  if (static_cast<unsigned long>(end) > UINT32_MAX) return WholeFileStatus::kTooLarge;
  const size_t size = size_t(end);
  uint8_t* bytes = room(size);
  if (bytes == nullptr) return WholeFileStatus::kNoMemory;
  const size_t got = std::fread(bytes, 1, size, f);
  if (std::ferror(f)) return WholeFileStatus::kReadFailed;
  return got == size ? WholeFileStatus::kRead : WholeFileStatus::kShrank;
}

}  // namespace gazet
