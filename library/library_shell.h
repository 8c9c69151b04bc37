// Between the library's exports (exports.cpp, the same on every system) and
// its platform shell (library_shell_<system>.cpp): what the shell provides.
#pragma once

#include "library/load_status.h"

namespace gazet {

// Tells the user that loading `path` failed (a message box on Windows, a line
// on standard error elsewhere).
void reportLoadFailure(LoadStatus status, const char* path);

// Called by every query first: loads the default file on systems that
// defer the load of process attach to the first query.
void loadOnFirstUse();

// Implemented by exports.cpp for the shell: the loads and the release.
bool reloadDefault();
void releaseLibraryData();
// True once a load was tried.
bool libraryLoadTried();

}  // namespace gazet
