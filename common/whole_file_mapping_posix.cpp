// The whole-file mapping with mmap: opened, sized with fstat, mapped
// private and read-only, the descriptor closed (the mapping keeps the file).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/whole_file_mapping.h"

namespace gazet {

// munmap needs the length as well as the address, so the deleter carries it; unique_ptr does not
// call it for a null pointer.
void MappedFileRelease::operator()(const uint8_t* bytes) const noexcept {
  ::munmap(const_cast<uint8_t*>(bytes), size_);
}

WholeFileStatus mapWholeFile(const char* path, MappedFile* file, size_t* size) {
  // Whatever mapping the caller still held goes first, so each failure below leaves `file` empty.
  file->reset();
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return WholeFileStatus::kCannotOpen;
  struct stat st;
  WholeFileStatus status = WholeFileStatus::kRead;
  void* bytes = MAP_FAILED;
  if (::fstat(fd, &st) != 0) {
    status = WholeFileStatus::kCannotSize;
  } else if (S_ISDIR(st.st_mode)) {
    status = WholeFileStatus::kFolder;
  } else if (!S_ISREG(st.st_mode) || st.st_size == 0) {
    // mmap rejects a length of 0, so an empty file is left to a plain read.
    status = WholeFileStatus::kNotMappable;
  } else if (static_cast<unsigned long long>(st.st_size) > UINT32_MAX) {
    // 4294967295 bytes still map; one more is too large.
    status = WholeFileStatus::kTooLarge;
  } else {
    bytes = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (bytes == MAP_FAILED) status = WholeFileStatus::kNotMappable;
  }
  ::close(fd);
  // On failure `size` keeps the value the caller gave it.
  if (status != WholeFileStatus::kRead) return status;
  *size = size_t(st.st_size);
  *file = MappedFile(static_cast<const uint8_t*>(bytes), MappedFileRelease(*size));
  return status;
}

}  // namespace gazet
