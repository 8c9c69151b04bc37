// The folder of the running executable, where the library's classic exports
// and gazet-lookup look for gazet.dat.
#pragma once

#include <string>

namespace gazet {

// The executable's path up to and including its last separator; false when
// the path is not available.
bool executableFolder(std::string* out);

}  // namespace gazet
