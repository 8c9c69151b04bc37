/*
 * Swaps the process's standard output at descriptor level, so output that bypasses stdio is
 * diverted too. Each object keeps a duplicate of the old descriptor and puts it back when done, so
 * nested objects must end in reverse order.
 */
#include "tests/kit/quiet_stdout.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "tests/kit/captured_stdout.h"

namespace gazet {
namespace {

#ifdef _WIN32
constexpr const char* kNullDevice = "NUL";
#else
constexpr const char* kNullDevice = "/dev/null";
#endif

// Points standard output at `fd`; the descriptor it had before, to restore.
int redirectStdout(int fd) {
  // Text still buffered from before the switch must go to the old destination, not the new one.
  std::fflush(stdout);
  int saved = ::dup(STDOUT_FILENO);
  if (fd >= 0) ::dup2(fd, STDOUT_FILENO);
  return saved;
}

void restoreStdout(int saved) {
  std::fflush(stdout);
  if (saved >= 0) {
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
  }
}

}  // namespace

QuietStdout::QuietStdout() {
  int null = ::open(kNullDevice, O_WRONLY);
  saved_ = redirectStdout(null);
  if (null >= 0) ::close(null);
}

QuietStdout::~QuietStdout() { restoreStdout(saved_); }

CapturedStdout::CapturedStdout() {
  file_ = std::fopen(dir_.file("stdout").c_str(), "w+b");
  saved_ = redirectStdout(file_ ? ::fileno(file_) : -1);
}

CapturedStdout::~CapturedStdout() { take(); }

std::string CapturedStdout::take() {
  if (!file_) return std::string();
  // Restoring flushes stdout first, so the last buffered text is in the file before it is read
  // back.
  restoreStdout(saved_);
  saved_ = -1;
  std::string out;
  std::rewind(file_);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) out.append(buffer, n);
  std::fclose(file_);
  file_ = nullptr;
  return out;
}

}  // namespace gazet
