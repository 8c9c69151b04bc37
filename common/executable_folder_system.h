// The running executable's path as the system gives it, into the caller's
// room: the service behind executable_folder.h, and what the lookup library
// calls itself, with memory of its own and no C++ runtime. One per system,
// in its shell.
#pragma once

#include <cstddef>

namespace gazet {

// Room enough for any executable's path (the longest Windows path is
// 32,767 characters), and the room a first call may try.
constexpr size_t kExecutablePathRoomMost = size_t(1) << 20;
constexpr size_t kExecutablePathRoomFirst = 256;

// Writes the executable's full path and its terminator into the `room`
// bytes at `out` and answers the path's length; 0 when the system does not
// give it, `room` when the path may not have fitted (ask again with more).
size_t executablePathInto(char* out, size_t room);

// The length of the folder part of the `length` bytes of `path`: up to and
// including its last separator; 0 when it has none.
size_t folderPartLength(const char* path, size_t length);

}  // namespace gazet
