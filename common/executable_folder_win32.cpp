#include "common/executable_folder.h"

#include <windows.h>

namespace gazet {

bool executableFolder(std::string* out) {
  // At most 2038 characters into 2048 bytes, so that "gazet.dat" and its
  // NUL always fit behind the folder.
  char path[2048];
  DWORD n = GetModuleFileNameA(nullptr, path, 2038);
  if (n == 0 || n >= 2038) return false;
  std::string exe(path, n);
  size_t cut = exe.find_last_of("\\/");
  *out = cut == std::string::npos ? std::string() : exe.substr(0, cut + 1);
  return true;
}

}  // namespace gazet
