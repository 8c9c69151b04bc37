// Whole-file output with Win32 files: a temporary file beside the target,
// written with checked WriteFile calls, flushed with FlushFileBuffers and
// moved over the target with MoveFileExW (replace, write through), which
// keeps the read-only, hidden and system attributes of the file it
// replaces. A device such as NUL or CON, or a pipe, is written through
// instead; the other device names (COM1, aux.dat) are refused.
//
// Paths are the ANSI code page's bytes, as the tool is given them; every
// call takes them through the wide functions, a path of MAX_PATH or more
// as an absolute \\?\ path, which has no such limit.
//
// The class keeps a C runtime descriptor made from the file's handle, so
// that it has the same members on every system; the handle is taken back
// from it for each call.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cwchar>

#include "common/file_output.h"
#include "common/output_signals.h"
#include "common/wide_path.h"

namespace gazet {
namespace {

// `value` in lower-case hex, as "%lx" writes it. By hand: the C library's
// wide printf would bring its whole formatter into every program.
void appendHex(unsigned long value, std::wstring* out) {
  wchar_t digits[2 * sizeof value];
  size_t n = 0;
  do {
    digits[n++] = L"0123456789abcdef"[value & 0xF];
    value >>= 4;
  } while (value != 0);
  while (n > 0) out->push_back(digits[--n]);
}

// Writes in pieces that a DWORD count always holds.
constexpr size_t kWritePiece = size_t(1) << 30;
// The longest name of a file in a folder, in UTF-16 units (NTFS, FAT's long names).
constexpr size_t kNameMax = 255;
// The attributes a replaced file passes on to its successor, as `attrib`
// shows them (R, H, S); the new file is changed since any backup (A).
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

std::wstring wide(std::string_view ansi) {
  int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), nullptr, 0);
  std::wstring out(size_t(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, ansi.data(), int(ansi.size()), out.data(), n);
  return out;
}

std::string narrow(std::wstring_view text) {
  int n = WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

bool startsWith(std::wstring_view text, std::wstring_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}


std::string directoryOf(const std::string& path) {
  size_t separator = path.find_last_of("\\/:");
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

// True when `path` names something that is no file on a disk (NUL, CON, a
// pipe). The query asks for no access at all, so a file that others hold
// open (a loaded DLL) can still be asked.
bool isDevice(const std::string& path) {
  HANDLE h = CreateFileW(systemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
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

// Moves the written file over the target, with the target's kept
// attributes. A read-only target is made writable for the move (the system
// refuses to replace it otherwise) and is left read-only when the move fails.
bool moveOver(const std::string& from, const std::string& to) {
  const std::wstring target = systemPath(to);
  DWORD old = GetFileAttributesW(target.c_str());
  DWORD kept = old == INVALID_FILE_ATTRIBUTES || (old & FILE_ATTRIBUTE_DIRECTORY) ? 0 : old & kKeptAttributes;
  if (kept & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(target.c_str(), old & ~DWORD(FILE_ATTRIBUTE_READONLY));
  if (!MoveFileExW(systemPath(from).c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DWORD error = GetLastError();
    if (kept & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(target.c_str(), old);
    SetLastError(error);
    return false;
  }
  if (kept != 0) {
    DWORD now = GetFileAttributesW(target.c_str());
    if (now != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(target.c_str(), now | kept);
  }
  return true;
}

bool isReservedName(std::string_view name) {
  static constexpr std::string_view kReserved[] = {"PRN", "AUX"};
  static constexpr std::string_view kNumbered[] = {"COM", "LPT"};
  std::string upper;
  for (char c : name) upper += c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
  for (std::string_view r : kReserved) {
    if (upper == r) return true;
  }
  for (std::string_view n : kNumbered) {
    if (upper.size() == 4 && upper.compare(0, 3, n) == 0 && upper[3] >= '0' && upper[3] <= '9') return true;
  }
  return false;
}

}  // namespace

std::wstring systemPath(const std::string& path) {
  std::wstring w = wide(path);
  if (w.size() < MAX_PATH || startsWith(w, L"\\\\?\\") || startsWith(w, L"\\\\.\\")) return w;
  DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
  if (n == 0) return w;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(w.c_str(), n, full.data(), nullptr);
  full.resize(n);
  if (startsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

bool isReservedDeviceName(const std::string& path) {
  // In the \\?\ namespace a name is only a name.
  if (path.rfind("\\\\?\\", 0) == 0) return false;
  std::string_view name(path);
  size_t separator = name.find_last_of("\\/:");
  if (separator != std::string_view::npos) name.remove_prefix(separator + 1);
  // The device is the name before any extension, and blanks after it do not count.
  name = name.substr(0, name.find('.'));
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return isReservedName(name);
}

FileReplacement::FileReplacement(std::string path) : path_(std::move(path)) {}

FileReplacement::~FileReplacement() { abandon(); }

void FileReplacement::abandon() {
  if (fd_ >= 0) _close(fd_);
  fd_ = -1;
  if (tempPath_.empty()) return;
  whileSignalsWait([&] {
    DeleteFileW(systemPath(tempPath_).c_str());
    releaseTemporary(tempPath_);
  });
  tempPath_.clear();
}

OutputResult FileReplacement::begin() {
  if (isReservedDeviceName(path_)) return result_ = {OutputStatus::kCannotCreate, int(ERROR_INVALID_NAME)};
  if (isDevice(path_)) {
    HANDLE h = CreateFileW(systemPath(path_).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return result_ = {OutputStatus::kCannotCreate, int(GetLastError())};
    fd_ = descriptorFor(h);
    if (fd_ < 0) return result_ = {OutputStatus::kCannotCreate, int(ERROR_TOO_MANY_OPEN_FILES)};
    direct_ = true;
    return result_;
  }
  const std::string dir = directoryOf(path_);
  const std::wstring base = wide(std::string_view(path_).substr(dir.size()));
  // A name of our own: created only if nobody has it.
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wstring suffix = L".tmp-";
    appendHex(GetCurrentProcessId(), &suffix);
    suffix += L'-';
    appendHex(++counter + GetTickCount(), &suffix);
    std::wstring temporary = temporaryNameFor(std::wstring_view(base), std::wstring_view(suffix), kNameMax);
    if (temporary.empty()) return result_ = {OutputStatus::kCannotCreate, int(ERROR_FILENAME_EXCED_RANGE)};
    std::string name = dir + narrow(temporary);
    HANDLE h = INVALID_HANDLE_VALUE;
    DWORD error = 0;
    // Shared for deletion only, so that a Ctrl-C can remove it while it is open.
    whileSignalsWait([&] {
      h = CreateFileW(systemPath(name).c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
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
        moved = moveOver(tempPath_, path_);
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
