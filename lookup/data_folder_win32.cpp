/*
 * Cuts after the last backslash, slash or colon: "C:gazet.dat" gives 2.
 */
#include "lookup/data_folder.h"

namespace gazet {

size_t folderLength(const std::string& path) {
  size_t separator = path.find_last_of("\\/:");
  return separator == std::string::npos ? 0 : separator + 1;
}

}  // namespace gazet
