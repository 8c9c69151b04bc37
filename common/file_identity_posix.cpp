/*
 * Identifies a file by device and inode together, because inode numbers repeat across file
 * systems; stat follows links, so a link compares equal to its target.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "common/file_identity.h"

namespace gazet {

bool sameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool isStandardOutput(const std::string& path) {
  struct stat out, named;
  if (::fstat(STDOUT_FILENO, &out) != 0 || ::stat(path.c_str(), &named) != 0) return false;
  return out.st_dev == named.st_dev && out.st_ino == named.st_ino;
}

}  // namespace gazet
