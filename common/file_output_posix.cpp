#include "common/file_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "common/output_signals.h"

namespace gazet {
namespace {

std::string directoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

mode_t creationMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// The file a path finally names: symbolic links are followed, a relative
// link from the folder of the link itself, so that the new file replaces the
// link's target and the link stays a link. A dangling link names the file it
// points to, which is then created. False (with errno) for a loop.
bool finalTarget(const std::string& path, std::string* target) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *target = current;
      return true;
    }
    std::vector<char> link(PATH_MAX + 1);
    ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
    if (n < 0) return false;
    if (size_t(n) >= link.size()) {
      errno = ENAMETOOLONG;
      return false;
    }
    std::string text(link.data(), size_t(n));
    current = text[0] == '/' ? text : directoryOf(current) + text;
  }
  errno = ELOOP;
  return false;
}

// Gives the new file the owner, group and permission bits of the file it
// replaces. The owner can only be kept by a privileged process and the group
// only by a member of it; what cannot be kept falls back to the process's.
void keepAttributes(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    [[maybe_unused]] int ignored = ::fchown(fd, uid_t(-1), old.st_gid);
  }
  // After the owner: a change of owner clears the set-id bits.
  [[maybe_unused]] int ignored = ::fchmod(fd, old.st_mode & 07777);
}

bool writeAll(int fd, ByteSpan content) {
  const uint8_t* p = content.data();
  size_t left = content.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= size_t(n);
  }
  return true;
}

// The rename is an entry of the folder: it reaches the disk with the
// folder's own fsync. A folder that cannot be synced (some file systems
// refuse it) changes nothing about the file, which is already in place.
void syncDirectory(const std::string& dir) {
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

FileReplacement::FileReplacement(std::string path) : path_(std::move(path)) {}

FileReplacement::~FileReplacement() { abandon(); }

void FileReplacement::abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (tempPath_.empty()) return;
  whileSignalsWait([&] {
    ::unlink(tempPath_.c_str());
    releaseTemporary(tempPath_);
  });
  tempPath_.clear();
}

OutputResult FileReplacement::begin() {
  // What the path finally names, through every link (those of /proc too,
  // which name pipes and sockets that no path reaches).
  struct stat target;
  bool exists = ::stat(path_.c_str(), &target) == 0;
  if (exists && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode)) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) return result_ = {OutputStatus::kCannotCreate, errno};
    direct_ = true;
    return result_;
  }
  if (!finalTarget(path_, &targetPath_)) return result_ = {OutputStatus::kCannotCreate, errno};
  std::string dir = directoryOf(targetPath_);
  long nameMax = ::pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
  std::string temporary =
      temporaryNameFor(std::string_view(targetPath_).substr(dir.size()), std::string_view(".tmp-XXXXXX"),
                       nameMax > 0 ? size_t(nameMax) : size_t(NAME_MAX));
  if (temporary.empty()) return result_ = {OutputStatus::kCannotCreate, ENAMETOOLONG};
  std::string pattern = dir + temporary;
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int error = 0;
  whileSignalsWait([&] {
    fd_ = ::mkstemp(name.data());
    error = errno;
    if (fd_ >= 0) guardTemporary(tempPath_ = name.data());
  });
  if (fd_ < 0) return result_ = {OutputStatus::kCannotCreate, error};
  if (exists && S_ISREG(target.st_mode)) {
    keepAttributes(fd_, target);
  } else if (::fchmod(fd_, creationMode()) != 0) {
    result_ = {OutputStatus::kCannotWrite, errno};
    abandon();
  }
  return result_;
}

OutputResult FileReplacement::append(ByteSpan bytes) {
  if (!result_.ok()) return result_;
  if (fd_ < 0) return result_ = {OutputStatus::kCannotWrite, EBADF};
  if (!writeAll(fd_, bytes)) {
    result_ = {OutputStatus::kCannotWrite, errno};
    abandon();
    return result_;
  }
  written_ += bytes.size();
#ifdef __linux__
  if (!direct_ && written_ - writeBackStart_ >= kOutputPiece) {
    // Only a hint to the kernel: the fsync of commit() is what counts.
    ::sync_file_range(fd_, off_t(writeBackStart_), off_t(written_ - writeBackStart_),
                      SYNC_FILE_RANGE_WRITE);
    writeBackStart_ = written_;
  }
#endif
  return result_;
}

OutputResult FileReplacement::commit() {
  if (!result_.ok()) return result_;
  if (fd_ < 0) return result_ = {OutputStatus::kCannotWrite, EBADF};
  if (direct_) {
    // Nothing to flush to a disk or to rename.
    int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) result_ = {OutputStatus::kCannotWrite, errno};
    return result_;
  }
  // The data reaches the disk before the name does, so that a crash leaves
  // either the old file or the whole new one.
  if (::fsync(fd_) != 0) {
    result_ = {OutputStatus::kCannotWrite, errno};
  } else {
    int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0) {
      result_ = {OutputStatus::kCannotWrite, errno};
    } else {
      bool renamed = false;
      whileSignalsWait([&] {
        renamed = ::rename(tempPath_.c_str(), targetPath_.c_str()) == 0;
        if (!renamed) result_ = {OutputStatus::kCannotWrite, errno};
        if (renamed) releaseTemporary(tempPath_);
      });
      if (renamed) {
        tempPath_.clear();
        syncDirectory(directoryOf(targetPath_));
      }
    }
  }
  abandon();
  return result_;
}

std::string systemErrorText(int error) { return std::strerror(error); }

bool isSharingFailure(int) { return false; }

bool isReservedDeviceName(const std::string&) { return false; }

}  // namespace gazet
