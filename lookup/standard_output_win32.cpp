// The C runtime maps a pipe whose reader has gone to EINVAL, but keeps the
// system's own error code in _doserrno: ERROR_NO_DATA on Windows ("the pipe
// is being closed"), ERROR_PIPE_NOT_CONNECTED under wine, ERROR_BROKEN_PIPE
// for a reader that has ended.
#include <windows.h>

#include <cstdlib>

#include "lookup/standard_output.h"

namespace gazet {

bool outputPipeClosed() {
  unsigned long error = _doserrno;
  return error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED || error == ERROR_BROKEN_PIPE;
}

}  // namespace gazet
