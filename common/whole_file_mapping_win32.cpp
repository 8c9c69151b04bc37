// The whole-file mapping with Win32 calls: opened for reading with read
// sharing, sized, mapped read-only as one view; both handles closed (the
// view keeps the file, and Windows refuses to cut a file that is mapped).
#include "common/whole_file_mapping.h"
#include "common/whole_file_win32.h"

namespace gazet {

void MappedFileRelease::operator()(const uint8_t* bytes) const noexcept {
  UnmapViewOfFile(bytes);
}

WholeFileStatus mapWholeFile(const char* path, MappedFile* file, size_t* size) {
  file->reset();
  WholeFileStatus failure = WholeFileStatus::kCannotOpen;
  HANDLE h = openWholeFile(path, &failure);
  if (h == INVALID_HANDLE_VALUE) return failure;
  WholeFileStatus status = WholeFileStatus::kRead;
  LARGE_INTEGER length;
  const void* view = nullptr;
  if (GetFileType(h) != FILE_TYPE_DISK) {
    status = WholeFileStatus::kNotMappable;
  } else if (!GetFileSizeEx(h, &length)) {
    status = WholeFileStatus::kCannotSize;
  } else if (length.QuadPart > LONGLONG(UINT32_MAX)) {
    status = WholeFileStatus::kTooLarge;
  } else if (length.QuadPart == 0) {
    status = WholeFileStatus::kNotMappable;  // an empty file cannot be mapped
  } else {
    HANDLE mapping = CreateFileMappingA(h, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping != nullptr) {
      view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
      CloseHandle(mapping);
    }
    if (view == nullptr) status = WholeFileStatus::kNotMappable;
  }
  CloseHandle(h);
  if (status != WholeFileStatus::kRead) return status;
  *size = size_t(length.QuadPart);
  *file = MappedFile(static_cast<const uint8_t*>(view), MappedFileRelease(*size));
  return status;
}

}  // namespace gazet
