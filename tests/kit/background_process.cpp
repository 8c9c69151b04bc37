/*
 * Forks and execs a program and tracks it by pid_, which stays positive until waitpid has
 * collected the child and is -1 afterwards, when status_ holds the result. running() itself
 * collects an exit it finds, and stop() and the destructor rely on that.
 */
#include "tests/kit/background_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace gazet {
namespace {

// Exit code 3 gives 3, and death by SIGKILL (9) gives 137.
int statusOf(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw); }

}  // namespace

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv, const std::string& logPath) {
  int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (log < 0) throw std::runtime_error("cannot create " + logPath);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(log, 1);
    ::dup2(log, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    // Reached only if execv fails; _exit keeps the forked copy from running the test process's
    // exit handlers.
    _exit(127);
  }
  ::close(log);
}

BackgroundProcess::~BackgroundProcess() {
  if (pid_ > 0) stop(SIGKILL, 5);
}

bool BackgroundProcess::running() {
  if (pid_ <= 0) return false;
  int raw = 0;
  if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
    status_ = statusOf(raw);
    // The system may reuse a collected pid, so it must not be signalled again.
    pid_ = -1;
    return false;
  }
  return true;
}

int BackgroundProcess::stop(int signal, double seconds) {
  if (!running()) return status_;
  ::kill(pid_, signal);
  const timespec pause{0, 20 * 1000 * 1000};
  for (double waited = 0; waited < seconds; waited += 0.02) {
    if (!running()) return status_;
    ::nanosleep(&pause, nullptr);
  }
  ::kill(pid_, SIGKILL);
  int raw = 0;
  while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  status_ = statusOf(raw);
  return status_;
}

}  // namespace gazet
