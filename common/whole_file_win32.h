// What the Win32 shells of whole files share (whole_file_win32.cpp,
// whole_file_mapping_win32.cpp).
#pragma once

#include <windows.h>

#include "common/whole_file.h"

namespace gazet {

// The file at `path` opened for reading, with read sharing only (no writer
// may change it while it is open); INVALID_HANDLE_VALUE with kFolder or
// kCannotOpen in `failure` when it does not open.
HANDLE openWholeFile(const char* path, WholeFileStatus* failure);

}  // namespace gazet
