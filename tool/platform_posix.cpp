#include "tool/platform.h"

#include <chrono>
#include <filesystem>

#include "export/library_file_writer.h"
#include "tool/embedded_library.h"

namespace gazet {

uint32_t tickMilliseconds() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::string executablePath() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

const char kOwnLibraryFileName[] = "librarudideza.so";

WriteOutcome writeOwnLibrary() { return writeLibraryFile(embeddedLibraryImage(), executablePath()); }

}  // namespace gazet
