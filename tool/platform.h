// What the tool asks of the operating system: a millisecond tick, and the
// lookup library it carries, with its file name on this system.
#pragma once

#include <cstdint>

#include "common/coding.h"

namespace gazet {

// A monotonic millisecond count taken modulo 2^32; differences of two ticks
// are right across one wrap of the counter.
uint32_t tickMilliseconds();

// The file name of the lookup library on this system.
extern const char kOwnLibraryFileName[];

// The library's file image inside this executable; empty when the build
// left it out.
ByteSpan ownLibraryImage();

}  // namespace gazet
