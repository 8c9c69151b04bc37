// Whole-file output with Win32 files: a temporary file beside the target,
// written with checked WriteFile calls, flushed with FlushFileBuffers and
// moved over the target with MoveFileExA (replace, write through). A device
// such as NUL or CON, or a pipe, is written through instead.
//
// The class keeps a C runtime descriptor made from the file's handle, so
// that it has the same members on every system; the handle is taken back
// from it for each call.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "common/file_output.h"
#include "common/output_signals.h"

namespace gazet {
namespace {

// Writes in pieces that a DWORD count always holds.
constexpr size_t kWritePiece = size_t(1) << 30;

std::string directoryOf(const std::string& path) {
  size_t separator = path.find_last_of("\\/:");
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

// True when `path` names something that is no file on a disk (NUL, CON, a
// pipe). The query asks for no access at all, so a file that others hold
// open (a loaded DLL) can still be asked.
bool isDevice(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD type = GetFileType(h);
  CloseHandle(h);
  return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// A descriptor owning `h`, or -1 (and `h` closed) when the runtime has no room.
int descriptorFor(HANDLE h) {
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
  if (fd < 0) CloseHandle(h);
  return fd;
}

bool writeAll(HANDLE h, ByteSpan content) {
  const uint8_t* p = content.data();
  size_t left = content.size();
  while (left > 0) {
    DWORD piece = DWORD(left < kWritePiece ? left : kWritePiece);
    DWORD written = 0;
    if (!WriteFile(h, p, piece, &written, nullptr)) return false;
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    p += written;
    left -= written;
  }
  return true;
}

}  // namespace

FileReplacement::FileReplacement(std::string path) : path_(std::move(path)) {}

FileReplacement::~FileReplacement() { abandon(); }

void FileReplacement::abandon() {
  if (fd_ >= 0) _close(fd_);
  fd_ = -1;
  if (tempPath_.empty()) return;
  whileSignalsWait([&] {
    DeleteFileA(tempPath_.c_str());
    releaseTemporary(tempPath_);
  });
  tempPath_.clear();
}

OutputResult FileReplacement::begin() {
  if (isDevice(path_)) {
    HANDLE h = CreateFileA(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return result_ = {OutputStatus::kCannotCreate, int(GetLastError())};
    fd_ = descriptorFor(h);
    if (fd_ < 0) return result_ = {OutputStatus::kCannotCreate, int(ERROR_TOO_MANY_OPEN_FILES)};
    direct_ = true;
    return result_;
  }
  std::string dir = directoryOf(path_);
  std::string stem = dir + "." + path_.substr(dir.size()) + ".tmp-";
  // A name of our own: created only if nobody has it.
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%lx-%lx", GetCurrentProcessId(), ++counter + GetTickCount());
    std::string name = stem + suffix;
    HANDLE h = INVALID_HANDLE_VALUE;
    DWORD error = 0;
    // Shared for deletion only, so that a Ctrl-C can remove it while it is open.
    whileSignalsWait([&] {
      h = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
      error = GetLastError();
      if (h != INVALID_HANDLE_VALUE) guardTemporary(tempPath_ = name);
    });
    if (h == INVALID_HANDLE_VALUE) {
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      return result_ = {OutputStatus::kCannotCreate, int(error)};
    }
    fd_ = descriptorFor(h);
    if (fd_ < 0) {
      result_ = {OutputStatus::kCannotCreate, int(ERROR_TOO_MANY_OPEN_FILES)};
      abandon();
    }
    return result_;
  }
  return result_ = {OutputStatus::kCannotCreate, int(ERROR_FILE_EXISTS)};
}

OutputResult FileReplacement::append(ByteSpan bytes) {
  if (!result_.ok()) return result_;
  if (fd_ < 0) return result_ = {OutputStatus::kCannotWrite, int(ERROR_INVALID_HANDLE)};
  if (!writeAll(handleOf(fd_), bytes)) {
    result_ = {OutputStatus::kCannotWrite, int(GetLastError())};
    abandon();
    return result_;
  }
  written_ += bytes.size();
  return result_;
}

OutputResult FileReplacement::commit() {
  if (!result_.ok()) return result_;
  if (fd_ < 0) return result_ = {OutputStatus::kCannotWrite, int(ERROR_INVALID_HANDLE)};
  if (direct_) {
    // Nothing to flush to a disk or to rename.
    int closed = _close(fd_);
    fd_ = -1;
    if (closed != 0) result_ = {OutputStatus::kCannotWrite, int(ERROR_WRITE_FAULT)};
    return result_;
  }
  // The data reaches the disk before the name does, so that a crash leaves
  // either the old file or the whole new one.
  if (!FlushFileBuffers(handleOf(fd_))) {
    result_ = {OutputStatus::kCannotWrite, int(GetLastError())};
  } else {
    int closed = _close(fd_);
    fd_ = -1;
    if (closed != 0) {
      result_ = {OutputStatus::kCannotWrite, int(ERROR_WRITE_FAULT)};
    } else {
      bool moved = false;
      whileSignalsWait([&] {
        moved = MoveFileExA(tempPath_.c_str(), path_.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        if (!moved) result_ = {OutputStatus::kCannotWrite, int(GetLastError())};
        if (moved) releaseTemporary(tempPath_);
      });
      if (moved) tempPath_.clear();
    }
  }
  abandon();
  return result_;
}

std::string systemErrorText(int error) {
  // The system's own text for the error, in the ANSI code page (GBK here).
  char text[512] = {};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           DWORD(error), 0, text, sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ')) text[--n] = '\0';
  return n > 0 ? std::string(text, n) : "error " + std::to_string(DWORD(error));
}

// A host that has the library loaded keeps it from being replaced: the
// system then refuses the move over it.
bool isSharingFailure(int error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
         error == ERROR_USER_MAPPED_FILE || error == ERROR_LOCK_VIOLATION;
}

}  // namespace gazet
