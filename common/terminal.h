// Whether standard output or standard error is a terminal (a console on
// Windows), where a progress display may redraw one line in place.
#pragma once

namespace gazet {

bool standardOutputIsTerminal();
bool standardErrorIsTerminal();

}  // namespace gazet
