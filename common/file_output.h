// Whole-file output: the content goes to a temporary file in the target's
// directory (named by temporaryNameFor), is flushed to disk and renamed
// over the target. A failure at any
// step removes the temporary file, so an existing target keeps its content.
// A target that is a symbolic link is followed to the file it finally names,
// which is replaced; the link stays. A replaced file keeps its permission
// bits (and owner and group where the process may set them). A final target
// that is a device or a pipe (/dev/null, /dev/stdout, a FIFO) is written
// through instead: a rename would put a plain file in its place.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/coding.h"

namespace gazet {

enum class OutputStatus {
  kOk,
  kCannotCreate,  // the temporary file could not be created
  kCannotWrite,   // a write, flush, close or the rename failed
};

struct OutputResult {
  OutputStatus status = OutputStatus::kOk;
  int error = 0;  // errno of the failing step
  bool ok() const { return status == OutputStatus::kOk; }
};

OutputResult writeWholeFile(const std::string& path, ByteSpan content);

// The name of the temporary file of an output named `name`: "." + name +
// `suffix`, with the name cut (at a character's start) so that the whole
// stays within `nameMax` code units, the longest name the folder takes: in
// bytes of UTF-8 on POSIX systems, in UTF-16 units on Windows. Empty when
// `name` itself is longer than that: no such file can exist.
template <class Char>
std::basic_string<Char> temporaryNameFor(std::basic_string_view<Char> name,
                                         std::basic_string_view<Char> suffix, size_t nameMax) {
  if (name.size() > nameMax) return {};
  size_t keep = std::min(name.size(), nameMax - std::min(nameMax, 1 + suffix.size()));
  // Not inside a character: not before a UTF-8 continuation byte
  // (10xxxxxx), nor before the low half of a UTF-16 surrogate pair.
  auto continues = [](Char c) {
    auto unit = uint32_t(std::make_unsigned_t<Char>(c));
    return sizeof(Char) == 1 ? (unit & 0xC0) == 0x80 : unit >= 0xDC00 && unit <= 0xDFFF;
  };
  while (keep > 0 && keep < name.size() && continues(name[keep])) --keep;
  std::basic_string<Char> temporary(1, Char('.'));
  temporary.append(name.substr(0, keep));
  temporary.append(suffix);
  return temporary;
}

// The piece a large output is written and started to disk in: where the
// system allows it, the write-back of one piece begins while the next is
// still being written.
constexpr size_t kOutputPiece = size_t(8) << 20;

// The same protocol for content produced piece by piece: begin() creates the
// temporary file, append() adds to it, commit() flushes it to disk and
// renames it over the target. Without a successful commit the temporary
// file is removed and the target is left as it was. After a failed step
// every later step reports that failure again.
class FileReplacement {
 public:
  explicit FileReplacement(std::string path);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  OutputResult begin();
  OutputResult append(ByteSpan bytes);
  OutputResult commit();
  uint64_t written() const { return written_; }  // bytes appended so far

 private:
  void abandon();
  std::string path_;
  std::string targetPath_;  // path_ with its symbolic links followed
  std::string tempPath_;
  int fd_ = -1;
  bool direct_ = false;  // writing into the target itself, which is no regular file
  uint64_t written_ = 0;
  uint64_t writeBackStart_ = 0;  // the first byte whose write-back has not been started
  OutputResult result_;
};

// The system's text for the error number of an OutputResult, in the
// console's character set where the system has one (Windows: its ANSI code
// page).
std::string systemErrorText(int error);

// True when `path` names a device that Windows opens in place of a file
// (PRN, AUX, COM0 to COM9, LPT0 to LPT9, with any extension, as aux.dat):
// such an output is refused. NUL and CON are written through; a \\?\ path
// names no device. Never on POSIX systems.
bool isReservedDeviceName(const std::string& path);

// True when the error says that another program holds the file (Windows: a
// loaded library cannot be replaced); never on POSIX systems.
bool isSharingFailure(int error);

}  // namespace gazet
