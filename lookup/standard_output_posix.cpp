// EPIPE reaches a write only where SIGPIPE is ignored; by default the
// signal ends the program first.
#include <cerrno>

#include "lookup/standard_output.h"

namespace gazet {

bool outputPipeClosed() { return errno == EPIPE; }

}  // namespace gazet
