// What the tool asks of the operating system: a millisecond tick, and the
// lookup library it carries with the place it is written to.
#pragma once

#include <cstdint>
#include <string>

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

// Where the library is written: kOwnLibraryFileName in the folder of the
// tool's executable. False when the executable's path is not available.
bool ownLibraryPath(std::string* path);

}  // namespace gazet
