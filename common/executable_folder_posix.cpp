#include <unistd.h>

#include "common/executable_folder.h"

namespace gazet {

bool executablePath(std::string* out) {
  // readlink says nothing of a name cut short: room to spare means whole.
  for (size_t room = 256; room <= (size_t(1) << 20); room *= 2) {
    std::string path(room, '\0');
    ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0) return false;
    if (size_t(n) < path.size()) {
      path.resize(size_t(n));
      *out = std::move(path);
      return true;
    }
  }
  return false;
}

bool executableFolder(std::string* out) {
  std::string path;
  if (!executablePath(&path)) return false;
  *out = path.substr(0, path.rfind('/') + 1);
  return true;
}

}  // namespace gazet
