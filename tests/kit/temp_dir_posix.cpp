/*
 * Makes the test folder with mkdtemp under TMPDIR, or under /tmp when that is unset or empty, and
 * unlocks folders with chmod.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "tests/kit/temp_dir_platform.h"

namespace gazet {

std::string createTempDirectory() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/gazet-test-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable, terminated buffer.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return buf.data();
}

void makeWritable(const std::string& folder) { ::chmod(folder.c_str(), 0755); }

}  // namespace gazet
