/*
 * Picks one candidate path from the environment or the build setting and answers it only if
 * something exists there.
 */
#include "tests/kit/real_ipdb.h"

#include <sys/stat.h>

#include <cstdlib>

namespace gazet {

std::string realIpdbPath() {
  std::string path;
  if (const char* named = std::getenv("GAZET_REAL_IPDB"); named != nullptr && *named != '\0') {
    path = named;
  } else {
    const char* db = std::getenv("GAZET_REAL_DB");
#ifdef GAZET_REAL_DB_PATH
    if (db == nullptr || *db == '\0') db = GAZET_REAL_DB_PATH;
#endif
    if (db == nullptr) return std::string();
    path = db;
    const size_t slash = path.find_last_of("/\\");
    // "/data/qqwry.dat" becomes "/data/qqwry.ipdb"; a name without a separator gives a path
    // relative to the current folder.
    path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "qqwry.ipdb";
  }
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? path : std::string();
}

}  // namespace gazet
