#include <windows.h>

#include "common/executable_folder_system.h"

namespace gazet {

size_t executablePathInto(char* out, size_t room) {
  if (room < 2) return room;
  const DWORD given = room > MAXDWORD ? MAXDWORD : DWORD(room);
  // A path that fills the room was cut short (and may lack its terminator).
  const DWORD n = GetModuleFileNameA(nullptr, out, given);
  if (n == 0) return 0;
  return n < given ? size_t(n) : room;
}

size_t folderPartLength(const char* path, size_t length) {
  // Up to the last backslash; a path without one leaves the current folder.
  while (length > 0 && path[length - 1] != '\\') --length;
  return length;
}

}  // namespace gazet
