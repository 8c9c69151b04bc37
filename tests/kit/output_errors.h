// The error numbers that file output reports for the faults tests make, as
// OutputResult carries them: errno on POSIX systems, GetLastError() codes
// on Windows.
#pragma once

#include <cerrno>

namespace gazet {

#ifdef _WIN32
inline constexpr int kNoSuchFolderError = 3;    // ERROR_PATH_NOT_FOUND
inline constexpr int kFolderInTheWayError = 5;  // ERROR_ACCESS_DENIED, from the move over it
#else
inline constexpr int kNoSuchFolderError = ENOENT;
inline constexpr int kFolderInTheWayError = EISDIR;  // from the rename over it
#endif

}  // namespace gazet
