#include <windows.h>

#include "common/executable_folder.h"

namespace gazet {
namespace {

// The path into 2048 bytes, at most 2038 of them, so that a file name such
// as gazet.dat and its terminator always fit after the folder.
constexpr DWORD kPathBufferSize = 2048;
constexpr DWORD kPathLimit = 2038;

}  // namespace

bool executableFolder(std::string* out) {
  char exe[kPathBufferSize] = {};
  DWORD n = GetModuleFileNameA(nullptr, exe, kPathLimit);
  // A path that filled the room was cut short.
  if (n == 0 || n >= kPathLimit) return false;
  std::string path(exe, n);
  // Up to the last backslash; a path without one leaves the current folder.
  size_t separator = path.find_last_of('\\');
  *out = separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
  return true;
}

}  // namespace gazet
