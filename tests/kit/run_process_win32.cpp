// The Windows tests run no other program: they need only the real
// database, named by the environment (the build's path under wine's Z:).
#include <sys/stat.h>

#include <cstdlib>

#include "tests/kit/run_process.h"

namespace gazet {

std::string realDatabasePath() {
  const char* path = std::getenv("GAZET_REAL_DB");
  struct stat st;
  return path != nullptr && ::stat(path, &st) == 0 ? std::string(path) : std::string();
}

}  // namespace gazet
