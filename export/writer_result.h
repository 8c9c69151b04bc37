// What a writer tells its caller: whether the output was written, and if
// not why, with the path and the system's error number; and the size of
// what it wrote, for the summary. Writers print nothing: the tool turns an
// outcome into the system's message.
#pragma once

#include <cstdint>
#include <string>

#include "common/file_output.h"

namespace gazet {

enum class WriteStatus {
  kWritten,
  kCannotCreate,   // the output could not be created (`error` says why)
  kCannotWrite,    // a write, flush, close or the final rename failed (`error`)
  kTooManyTexts,   // more texts than gbwry.dat's 16-bit count holds; nothing written
  kAreaTooLarge,   // a record area that gazet.dat's 24-bit offsets cannot address
  kNoImage,        // this build carries no library image to write
};

struct WriteOutcome {
  WriteStatus status = WriteStatus::kWritten;
  std::string path;   // the file written, or the one that could not be
  int error = 0;      // the system's error number of the failing step
  uint64_t size = 0;  // bytes written
  bool written() const { return status == WriteStatus::kWritten; }
};

// The outcome of writing `size` bytes to `path` through file output.
WriteOutcome outcomeOf(const std::string& path, const OutputResult& result, uint64_t size);

}  // namespace gazet
