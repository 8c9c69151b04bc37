// A file mapped whole into memory, read-only, instead of read into a buffer
// (the tool's input): its pages are the system's file cache, so there is
// no buffer to clear and fill, and pages that a walk never reads cost
// nothing. Each caller turns the status into its own outcome.
//
// REQUIRES: nobody cuts the file short while it is mapped. A read of a page
// past its new end faults (SIGBUS on POSIX systems; Windows refuses to cut
// a mapped file). A change of its bytes shows through the mapping, so a
// reader checks every value where it uses it, as with any untrusted input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/whole_file.h"

namespace gazet {

// Unmaps a mapping of `size` bytes (defined by the platform's shell).
class MappedFileRelease {
 public:
  MappedFileRelease() = default;
  explicit MappedFileRelease(size_t size) : size_(size) {}
  void operator()(const uint8_t* bytes) const noexcept;

 private:
  size_t size_ = 0;
};
using MappedFile = std::unique_ptr<const uint8_t[], MappedFileRelease>;

// Maps the file at `path` whole: kRead with the bytes in `file` and their
// count in `size`; kCannotOpen, kFolder, kCannotSize or kTooLarge as
// readWholeFile says them; kNotMappable for a file that is no regular file,
// an empty file, or a mapping the system refused: readWholeFile reads
// those. Anything but kRead leaves `file` empty.
WholeFileStatus mapWholeFile(const char* path, MappedFile* file, size_t* size);

}  // namespace gazet
