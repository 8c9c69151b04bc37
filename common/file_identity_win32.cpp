#include <windows.h>

#include "common/file_identity.h"

namespace gazet {
namespace {

// The volume's serial number and the file's index on it; false when the
// path cannot be opened. Asking needs no access right, so a file that
// others hold open can be asked too.
bool identityOf(const std::string& path, BY_HANDLE_FILE_INFORMATION* info) {
  HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = GetFileInformationByHandle(h, info) != 0;
  CloseHandle(h);
  return ok;
}

bool sameIdentity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

bool sameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION first, second;
  if (!identityOf(a, &first) || !identityOf(b, &second)) return false;
  return sameIdentity(first, second);
}

// A console or a pipe has no identity to compare: only a file on a disk is
// found to be standard output.
bool isStandardOutput(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION out, named;
  HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  if (h == nullptr || h == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(h, &out)) return false;
  return identityOf(path, &named) && sameIdentity(out, named);
}

}  // namespace gazet
