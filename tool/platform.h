// What the tool asks of the operating system: a millisecond tick, its own
// path, and the lookup library it carries written next to itself.
#pragma once

#include <cstdint>
#include <string>

#include "export/writer_result.h"

namespace gazet {

// A monotonic millisecond count taken modulo 2^32; differences of two ticks
// are right across one wrap of the counter.
uint32_t tickMilliseconds();

// The full path of the running executable, or empty when it cannot be found.
std::string executablePath();

// The file name of the lookup library on this system.
extern const char kOwnLibraryFileName[];

// Writes the lookup library that the tool carries into the folder of the
// tool's executable; reports the outcome itself.
WriteOutcome writeOwnLibrary();

}  // namespace gazet
