// A character device, as the C runtime's isatty decides it.
#include <windows.h>

#include "common/terminal.h"

namespace gazet {

namespace {

bool isCharacterDevice(DWORD which) {
  HANDLE h = GetStdHandle(which);
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_CHAR;
}

}  // namespace

bool standardOutputIsTerminal() { return isCharacterDevice(STD_OUTPUT_HANDLE); }
bool standardErrorIsTerminal() { return isCharacterDevice(STD_ERROR_HANDLE); }

}  // namespace gazet
