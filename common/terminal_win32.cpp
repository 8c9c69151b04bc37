// A character device, as the C runtime's isatty decides it.
#include <windows.h>

#include "common/terminal.h"

namespace gazet {

bool standardOutputIsTerminal() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  return out != nullptr && out != INVALID_HANDLE_VALUE && GetFileType(out) == FILE_TYPE_CHAR;
}

}  // namespace gazet
