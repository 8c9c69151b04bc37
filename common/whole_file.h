// A file read whole into one buffer of the caller's, with one read: the
// QQwry input of the tool and the data file of the lookup library. Each
// caller turns the status into its own message or load status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace gazet {

enum class WholeFileStatus {
  kRead,        // every byte is in the buffer
  kCannotOpen,  // the file does not open for reading
  kFolder,      // the path names a folder
  kCannotSize,  // moving to the end of the file or back to its start failed
  kTooLarge,    // larger than a 32-bit size can count
  kNoMemory,    // the room for the bytes was refused
  kReadFailed,  // the read reported an error
  kShrank,      // the read delivered fewer bytes than the size taken before it
  kNotMappable, // mapWholeFile only (whole_file_mapping.h): read the file instead
};

// Called once, with the file's size, before the read: room for that many
// bytes, or nullptr when there is no memory for them. It throws nothing:
// the read is built without exceptions, for the lookup library. Made from
// any callable `uint8_t*(size_t)` (a lambda), which it refers to without
// a copy: it lives as long as the call of readWholeFile it is given to.
class WholeFileRoom {
 public:
  template <typename Room, typename = std::enable_if_t<!std::is_same_v<std::decay_t<Room>, WholeFileRoom>>>
  WholeFileRoom(Room&& room)  // NOLINT: made implicitly from the caller's lambda
      : room_(const_cast<void*>(static_cast<const void*>(std::addressof(room)))),
        call_([](void* r, size_t size) -> uint8_t* { return (*static_cast<std::remove_reference_t<Room>*>(r))(size); }) {}

  uint8_t* operator()(size_t size) const { return call_(room_, size); }

 private:
  void* room_;
  uint8_t* (*call_)(void* room, size_t size);
};

// Reads the file at `path` into the room that `room` gives. Anything but
// kRead leaves the room's bytes unspecified.
WholeFileStatus readWholeFile(const char* path, const WholeFileRoom& room);

// A file open for reads at offsets, which several threads may make at once
// (the lookup library's open reads a large data file in parts this way).
struct FileReader {
  uintptr_t system = 0;  // the platform's handle
  size_t size = 0;       // the file's size when it was opened
};

// Opens the file at `path` and takes its size: kRead, or kCannotOpen,
// kFolder, kCannotSize or kTooLarge with nothing left open.
WholeFileStatus openFileReader(const char* path, FileReader* out);
// Reads the `length` bytes at `offset` into `dst`: kRead, kShrank when the
// file ends before them, kReadFailed on an error.
WholeFileStatus readFileAt(const FileReader& file, size_t offset, uint8_t* dst, size_t length);
void closeFileReader(FileReader* file);

}  // namespace gazet
