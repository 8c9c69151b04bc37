// For the Windows shells: a path, given in the ANSI code page, as the wide
// functions take it. One of MAX_PATH characters or more becomes absolute
// with the \\?\ prefix (\\?\UNC\ for a share), which has no such limit; one
// in the system's namespaces (\\?\, \\.\) stays as given. Defined in
// file_output_win32.cpp.
#pragma once

#include <string>

namespace gazet {

std::wstring systemPath(const std::string& path);

}  // namespace gazet
