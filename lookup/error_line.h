// gazet-lookup's lines on standard error.
#pragma once

#include <string>

namespace gazet {

// Writes `bytes` and a newline to standard error, at once.
void printError(const std::string& bytes);

// After a write to standard output failed: says why (nothing when the
// reader closed the pipe) and returns the exit status for it.
int writeFailed();

}  // namespace gazet
