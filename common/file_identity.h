// Whether two paths name one file, so that an output can never replace the
// input it is made from.
#pragma once

#include <string>

namespace gazet {

// True when both paths exist and name the same file (through any link, hard
// link or spelling of the path); false when either does not exist.
bool sameFile(const std::string& a, const std::string& b);

// True when `path` names the file that standard output is (through
// /dev/stdout, a link, or its own name), such as a pipe or a redirected file.
bool isStandardOutput(const std::string& path);

}  // namespace gazet
