/*
 * Makes the test folder under the system's temporary path, with a name built from the process id
 * and tick count, and unlocks folders by clearing their read-only attribute.
 */
#include <windows.h>

#include <stdexcept>
#include <string>

#include "tests/kit/temp_dir_platform.h"

namespace gazet {

std::string createTempDirectory() {
  char base[MAX_PATH + 1] = {};
  DWORD n = GetTempPathA(sizeof base, base);
  if (n == 0 || n > MAX_PATH) throw std::runtime_error("no temporary folder");
  for (unsigned attempt = 0; attempt < 1000; ++attempt) {
    std::string path = std::string(base) + "gazet-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                       std::to_string(GetTickCount() + attempt);
    if (CreateDirectoryA(path.c_str(), nullptr)) return path;
    // Only a name already taken is worth another try; the attempt number added to the ticks varies
    // the next one.
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("CreateDirectoryA failed");
}

void makeWritable(const std::string& folder) {
  DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    // The other attributes are kept.
    SetFileAttributesA(folder.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
  }
}

}  // namespace gazet
