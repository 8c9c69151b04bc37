/*
 * Fetches the path with room that doubles until the answer fits, then cuts the folder from it;
 * both functions set the output only on success.
 */
#include "common/executable_folder.h"

#include "common/executable_folder_system.h"

namespace gazet {

bool executablePath(std::string* out) {
  for (size_t room = kExecutablePathRoomFirst; room <= kExecutablePathRoomMost; room *= 2) {
    std::string path(room, '\0');
    const size_t n = executablePathInto(path.data(), path.size());
    if (n == 0) return false;
    // An answer equal to room may be a cut path, so 256 is followed by 512.
    if (n < room) {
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
  *out = path.substr(0, folderPartLength(path.data(), path.size()));
  return true;
}

}  // namespace gazet
