// The data file read with Win32 calls: opened for reading with read sharing,
// sized by moving to its end, read back from the start in one call.
#include <windows.h>

#include "library/data_file.h"

namespace gazet {
namespace {

struct HandleCloser {
  HANDLE h;
  ~HandleCloser() { CloseHandle(h); }
};

}  // namespace

LoadStatus readDataFile(const char* path, OwnedBytes* out) {
  HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    // A folder exists but is no file to read, as on every system.
    DWORD attributes = GetFileAttributesA(path);
    bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    return folder ? LoadStatus::kCannotRead : LoadStatus::kCannotOpen;
  }
  HandleCloser closer{h};
  // Every size and offset of the format is 32-bit: a larger file, whose end
  // lies beyond what the low part holds, is refused rather than read short.
  LONG high = 0;
  DWORD end = SetFilePointer(h, 0, &high, FILE_END);
  if ((end == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) || high != 0) {
    return LoadStatus::kCannotRead;
  }
  if (SetFilePointer(h, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return LoadStatus::kCannotRead;
  size_t size = size_t(end);
  if (!out->allocate(size)) return LoadStatus::kNoMemory;
  // A short read would leave bytes of the buffer unset: refuse it.
  DWORD read = 0;
  if (!ReadFile(h, out->data.get(), end, &read, nullptr) || read != end) {
    *out = OwnedBytes();
    return LoadStatus::kCannotRead;
  }
  return LoadStatus::kLoaded;
}

}  // namespace gazet
