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

OutputResult failed(OutputStatus status, int error, int fd, const std::string& tempPath) {
  if (fd >= 0) ::close(fd);
  ::unlink(tempPath.c_str());
  return {status, error};
}

}  // namespace

OutputResult writeWholeFile(const std::string& path, ByteSpan content) {
  std::string temp = directoryOf(path) + "." +
                     path.substr(directoryOf(path).size()) + ".tmp-XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return {OutputStatus::kCannotCreate, errno};
  std::string tempPath(name.data());
  if (::fchmod(fd, creationMode()) != 0 || !writeAll(fd, content) || ::fsync(fd) != 0) {
    return failed(OutputStatus::kCannotWrite, errno, fd, tempPath);
  }
  if (::close(fd) != 0) return failed(OutputStatus::kCannotWrite, errno, -1, tempPath);
  if (::rename(tempPath.c_str(), path.c_str()) != 0) {
    return failed(OutputStatus::kCannotWrite, errno, -1, tempPath);
  }
  return {};
}

void printWriteFailure(const std::string& path, const OutputResult& result) {
  ConsoleLine().text("写入失败: ").raw(path).text(" (").raw(std::strerror(result.error)).text(")").end();
}

}  // namespace gazet
