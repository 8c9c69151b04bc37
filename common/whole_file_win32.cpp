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

}  // namespace gazet
