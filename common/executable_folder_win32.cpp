#include <windows.h>

#include "common/executable_folder.h"

namespace gazet {
namespace {

// The longest path the system has (a \\?\ path of 32,767 characters).
constexpr size_t kLongestPath = 32768;

}  // namespace

bool executablePath(std::string* out) {
  // A path that fills the room was cut short: ask again with more.
  for (size_t room = MAX_PATH; room <= 2 * kLongestPath; room *= 2) {
    std::string path(room, '\0');
    DWORD n = GetModuleFileNameA(nullptr, path.data(), DWORD(path.size()));
    if (n == 0) return false;
    if (n < path.size()) {
      path.resize(n);
      *out = std::move(path);
      return true;
    }
  }
  return false;
}

bool executableFolder(std::string* out) {
  std::string path;
  if (!executablePath(&path)) return false;
  // Up to the last backslash; a path without one leaves the current folder.
  size_t separator = path.find_last_of('\\');
  *out = separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
  return true;
}

}  // namespace gazet
