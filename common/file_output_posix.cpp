#include "common/file_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/console.h"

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

}  // namespace

FileReplacement::FileReplacement(std::string path) : path_(std::move(path)) {}

FileReplacement::~FileReplacement() { abandon(); }

void FileReplacement::abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
  tempPath_.clear();
}

OutputResult FileReplacement::begin() {
  struct stat target;
  if (::stat(path_.c_str(), &target) == 0 && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode)) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) return result_ = {OutputStatus::kCannotCreate, errno};
    direct_ = true;
    return result_;
  }
  std::string dir = directoryOf(path_);
  std::string pattern = dir + "." + path_.substr(dir.size()) + ".tmp-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = ::mkstemp(name.data());
  if (fd_ < 0) return result_ = {OutputStatus::kCannotCreate, errno};
  tempPath_ = name.data();
  if (::fchmod(fd_, creationMode()) != 0) {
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
  }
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
    } else if (::rename(tempPath_.c_str(), path_.c_str()) != 0) {
      result_ = {OutputStatus::kCannotWrite, errno};
    } else {
      tempPath_.clear();
    }
  }
  abandon();
  return result_;
}

OutputResult writeWholeFile(const std::string& path, ByteSpan content) {
  FileReplacement file(path);
  if (OutputResult r = file.begin(); !r.ok()) return r;
  if (OutputResult r = file.append(content); !r.ok()) return r;
  return file.commit();
}

void printWriteFailure(const std::string& path, const OutputResult& result) {
  ConsoleLine().text("写入失败: ").raw(path).text(" (").raw(std::strerror(result.error)).text(")").end();
}

}  // namespace gazet
