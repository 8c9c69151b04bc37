/*
 * Asks isatty about each standard stream's descriptor; a nonzero answer means a terminal.
 */
#include <unistd.h>

#include "common/terminal.h"

namespace gazet {

bool standardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) != 0; }
bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) != 0; }

}  // namespace gazet
