#include <unistd.h>

#include "common/executable_folder_system.h"

namespace gazet {

size_t executablePathInto(char* out, size_t room) {
  if (room < 2) return room;
  // readlink says nothing of a name cut short and writes no terminator: a
  // byte to spare means whole.
  const ssize_t n = ::readlink("/proc/self/exe", out, room - 1);
  if (n <= 0) return 0;
  if (size_t(n) >= room - 1) return room;
  out[n] = '\0';
  return size_t(n);
}

size_t folderPartLength(const char* path, size_t length) {
  while (length > 0 && path[length - 1] != '/') --length;
  return length;
}

}  // namespace gazet
