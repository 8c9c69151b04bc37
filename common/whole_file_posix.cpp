// The whole-file read through the C library: opened, sized by moving to its
// end, read back from the start in one call. The reads at offsets through
// POSIX calls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

WholeFileStatus openFileReader(const char* path, FileReader* out) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return WholeFileStatus::kCannotOpen;
  struct stat st;
  WholeFileStatus status = WholeFileStatus::kRead;
  if (fstat(fd, &st) != 0 || st.st_size < 0) {
    status = WholeFileStatus::kCannotSize;
  } else if (S_ISDIR(st.st_mode)) {
    status = WholeFileStatus::kFolder;
  } else if (static_cast<unsigned long long>(st.st_size) > UINT32_MAX) {
    status = WholeFileStatus::kTooLarge;
  }
  if (status != WholeFileStatus::kRead) {
    ::close(fd);
    return status;
  }
  *out = FileReader{uintptr_t(fd), size_t(st.st_size)};
  return WholeFileStatus::kRead;
}

WholeFileStatus readFileAt(const FileReader& file, size_t offset, uint8_t* dst, size_t length) {
  const int fd = int(file.system);
  for (size_t done = 0; done < length;) {
    const ssize_t got = ::pread(fd, dst + done, length - done, off_t(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return WholeFileStatus::kReadFailed;
    if (got == 0) return WholeFileStatus::kShrank;
    done += size_t(got);
  }
  return WholeFileStatus::kRead;
}

void closeFileReader(FileReader* file) { ::close(int(file->system)); }

}  // namespace gazet
