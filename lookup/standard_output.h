// What a failed write to standard output means, as each platform reports it.
#pragma once

namespace gazet {

// After a write to standard output failed: true when it failed because the
// reading end of the pipe was closed (a reader such as `head -1` that has
// all it wants), which is no fault to report.
bool outputPipeClosed();

}  // namespace gazet
