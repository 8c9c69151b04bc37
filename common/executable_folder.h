// The running executable's path and folder: where the library's classic
// exports and gazet-lookup look for gazet.dat, and where the tool writes
// the library it carries. One service per system, in its shell.
#pragma once

#include <string>

namespace gazet {

// The executable's full path; false when the system does not give it.
bool executablePath(std::string* out);

// The executable's path up to and including its last separator; false when
// the path is not available.
bool executableFolder(std::string* out);

}  // namespace gazet
