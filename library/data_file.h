// Reads a data file whole, in one buffer.
#pragma once

#include "library/load_status.h"
#include "library/owned_bytes.h"

namespace gazet {

// kLoaded with the file's bytes in `out`; kCannotOpen, kNoMemory or
// kCannotRead otherwise. A file that is no regular file (a folder), that
// shrinks while it is read, or that is larger than a 32-bit size can hold is
// kCannotRead. With `threads` above 1 a large file is read in as many parts
// at once (worker_thread.h), joined before it returns; the outcome is the
// same.
LoadStatus readDataFile(const char* path, OwnedBytes* out, unsigned threads = 1);

}  // namespace gazet
