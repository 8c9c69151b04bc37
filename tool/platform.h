// What the tool asks of the operating system: a millisecond tick and its own
// path.
#pragma once

#include <cstdint>
#include <string>

namespace gazet {

// A monotonic millisecond count taken modulo 2^32; differences of two ticks
// are right across one wrap of the counter.
uint32_t tickMilliseconds();

// The full path of the running executable, or empty when it cannot be found.
std::string executablePath();

}  // namespace gazet
