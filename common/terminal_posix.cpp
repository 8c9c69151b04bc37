#include <unistd.h>

#include "common/terminal.h"

namespace gazet {

bool standardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) != 0; }

}  // namespace gazet
