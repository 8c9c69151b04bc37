// The reads at offsets through POSIX calls: a file opened, sized by moving
// to its end (a pipe cannot be), read with pread.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/whole_file.h"

namespace gazet {

WholeFileStatus openFileReader(const char* path, FileReader* out) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return WholeFileStatus::kCannotOpen;
  // A folder opens for reading here but has no bytes to give.
  struct stat st;
  const bool folder = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  const off_t end = folder ? -1 : ::lseek(fd, 0, SEEK_END);
  WholeFileStatus status = WholeFileStatus::kRead;
  if (folder) {
    status = WholeFileStatus::kFolder;
  } else if (end < 0) {
    status = WholeFileStatus::kCannotSize;
  } else if (static_cast<unsigned long long>(end) > UINT32_MAX) {
    status = WholeFileStatus::kTooLarge;
  }
  if (status != WholeFileStatus::kRead) {
    ::close(fd);
    return status;
  }
  *out = FileReader{uintptr_t(fd), size_t(end)};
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
