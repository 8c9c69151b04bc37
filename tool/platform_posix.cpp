#include "tool/platform.h"

#include <chrono>
#include <filesystem>

#include "tool/embedded_library.h"

namespace gazet {

uint32_t tickMilliseconds() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

const char kOwnLibraryFileName[] = "librarudideza.so";

ByteSpan ownLibraryImage() { return embeddedLibraryImage(); }

bool ownLibraryPath(std::string* path) {
  std::error_code error;
  std::string exe = std::filesystem::read_symlink("/proc/self/exe", error).string();
  if (error || exe.empty()) return false;
  // The executable's folder, up to and including its last '/'.
  *path = exe.substr(0, exe.rfind('/') + 1) + kOwnLibraryFileName;
  return true;
}

}  // namespace gazet
