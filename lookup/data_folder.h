// Where a path's folder part ends, by each system's separators.
#pragma once

#include <string>

namespace gazet {

// The length of `path` up to and including its last separator ('/'; on
// Windows also '\' and a drive's ':'); 0 for a path without one.
size_t folderLength(const std::string& path);

}  // namespace gazet
