// The whole-file read with Win32 calls: opened for reading with read
// sharing, sized by moving to its end, read back from the start in one call.
#include "common/whole_file_win32.h"

namespace gazet {
namespace {

struct HandleCloser {
  HANDLE h;
  ~HandleCloser() { CloseHandle(h); }
};

}  // namespace

HANDLE openWholeFile(const char* path, WholeFileStatus* failure) {
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // A folder exists but does not open as a file.
    DWORD attributes = GetFileAttributesA(path);
    bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    *failure = folder ? WholeFileStatus::kFolder : WholeFileStatus::kCannotOpen;
  }
  return h;
}

WholeFileStatus readWholeFile(const char* path, const WholeFileRoom& room) {
  WholeFileStatus failure = WholeFileStatus::kCannotOpen;
  HANDLE h = openWholeFile(path, &failure);
  if (h == INVALID_HANDLE_VALUE) return failure;
  HandleCloser closer{h};
  // A file whose end lies beyond what the low part holds is larger than a
  // 32-bit size counts.
  LONG high = 0;
  DWORD end = SetFilePointer(h, 0, &high, FILE_END);
  if (end == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return WholeFileStatus::kCannotSize;
  if (high != 0) return WholeFileStatus::kTooLarge;
  if (SetFilePointer(h, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) {
    return WholeFileStatus::kCannotSize;
  }
  uint8_t* bytes = room(size_t(end));
  if (bytes == nullptr) return WholeFileStatus::kNoMemory;
  DWORD read = 0;
  if (!ReadFile(h, bytes, end, &read, nullptr)) return WholeFileStatus::kReadFailed;
  return read == end ? WholeFileStatus::kRead : WholeFileStatus::kShrank;
}

WholeFileStatus openFileReader(const char* path, FileReader* out) {
  WholeFileStatus failure = WholeFileStatus::kCannotOpen;
  HANDLE h = openWholeFile(path, &failure);
  if (h == INVALID_HANDLE_VALUE) return failure;
  DWORD high = 0;
  const DWORD low = GetFileSize(h, &high);
  WholeFileStatus status = WholeFileStatus::kRead;
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) {
    status = WholeFileStatus::kCannotSize;
  } else if (high != 0) {
    status = WholeFileStatus::kTooLarge;
  }
  if (status != WholeFileStatus::kRead) {
    CloseHandle(h);
    return status;
  }
  *out = FileReader{reinterpret_cast<uintptr_t>(h), size_t(low)};
  return WholeFileStatus::kRead;
}

WholeFileStatus readFileAt(const FileReader& file, size_t offset, uint8_t* dst, size_t length) {
  HANDLE h = reinterpret_cast<HANDLE>(file.system);
  for (size_t done = 0; done < length;) {
    // A synchronous handle reads at the offset the OVERLAPPED names.
    OVERLAPPED at = {};
    at.Offset = DWORD(offset + done);
    DWORD got = 0;
    if (!ReadFile(h, dst + done, DWORD(length - done), &got, &at)) {
      return GetLastError() == ERROR_HANDLE_EOF ? WholeFileStatus::kShrank : WholeFileStatus::kReadFailed;
    }
    if (got == 0) return WholeFileStatus::kShrank;
    done += got;
  }
  return WholeFileStatus::kRead;
}

void closeFileReader(FileReader* file) { CloseHandle(reinterpret_cast<HANDLE>(file->system)); }

}  // namespace gazet
