#include "common/executable_folder.h"

#include <unistd.h>

namespace gazet {

bool executableFolder(std::string* out) {
  std::string exe(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
  if (n <= 0 || size_t(n) >= exe.size()) return false;
  exe.resize(size_t(n));
  *out = exe.substr(0, exe.rfind('/') + 1);
  return true;
}

}  // namespace gazet
