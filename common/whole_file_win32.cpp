// The reads at offsets with Win32 calls: a file opened for reading with
// read sharing, sized by moving to its end, read at the offsets an
// OVERLAPPED names.
#include "common/whole_file_win32.h"

namespace gazet {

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

WholeFileStatus openFileReader(const char* path, FileReader* out) {
  WholeFileStatus failure = WholeFileStatus::kCannotOpen;
  HANDLE h = openWholeFile(path, &failure);
  if (h == INVALID_HANDLE_VALUE) return failure;
  // A file whose end lies beyond what the low part holds is larger than a
  // 32-bit size counts; a pipe has no end to move to.
  LONG high = 0;
  const DWORD end = SetFilePointer(h, 0, &high, FILE_END);
  WholeFileStatus status = WholeFileStatus::kRead;
  if (end == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
    status = WholeFileStatus::kCannotSize;
  } else if (high != 0) {
    status = WholeFileStatus::kTooLarge;
  }
  if (status != WholeFileStatus::kRead) {
    CloseHandle(h);
    return status;
  }
  *out = FileReader{reinterpret_cast<uintptr_t>(h), size_t(end)};
  return WholeFileStatus::kRead;
}

WholeFileStatus readFileAt(const FileReader& file, size_t offset, uint8_t* dst, size_t length) {
  // A synchronous handle reads at the offset the OVERLAPPED names, the
  // whole length of a disk file in one call unless the file ends first.
  OVERLAPPED at = {};
  at.Offset = DWORD(offset);
  DWORD got = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(file.system), dst, DWORD(length), &got, &at) &&
      GetLastError() != ERROR_HANDLE_EOF) {
    return WholeFileStatus::kReadFailed;
  }
  return got == length ? WholeFileStatus::kRead : WholeFileStatus::kShrank;
}

void closeFileReader(FileReader* file) { CloseHandle(reinterpret_cast<HANDLE>(file->system)); }

}  // namespace gazet
