/*
 * Starts a child program with its three standard streams on pipes, feeds and drains them from one
 * poll loop, then collects its exit status. Draining comes before waiting, because a child blocked
 * on a full pipe would never exit. The path helpers let an environment variable override the
 * location fixed by the build.
 */
#include "tests/kit/run_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace gazet {
namespace {

// Pumps input to the child and collects both outputs until all pipes close.
void pump(int inFd, const std::string& input, int outFd, int errFd, ProcessResult* r) {
  size_t written = 0;
  // With nothing to send, the pipe is closed at once so that a child reading its input sees the
  // end.
  if (input.empty() && inFd >= 0) {
    ::close(inFd);
    inFd = -1;
  }
  char buf[65536];
  while (outFd >= 0 || errFd >= 0 || inFd >= 0) {
    pollfd fds[3];
    int n = 0;
    if (outFd >= 0) fds[n++] = {outFd, POLLIN, 0};
    if (errFd >= 0) fds[n++] = {errFd, POLLIN, 0};
    if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
    // There is no timeout: the call lasts until the child, and whatever inherited its pipes, has
    // closed both outputs.
    if (::poll(fds, nfds_t(n), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == inFd) {
        ssize_t k = ::write(inFd, input.data() + written, input.size() - written);
        if (k > 0) written += size_t(k);
        // A failed write means the child no longer reads; the rest of the input is dropped, and
        // its output is still collected.
        if (k < 0 || written == input.size()) {
          ::close(inFd);
          inFd = -1;
        }
        continue;
      }
      // poll reports a hang-up without being asked for it, so the end of a stream arrives here as
      // a read of 0 and closes that pipe.
      ssize_t k = ::read(fds[i].fd, buf, sizeof buf);
      if (k > 0) {
        (fds[i].fd == outFd ? r->out : r->err).append(buf, size_t(k));
      } else {
        ::close(fds[i].fd);
        (fds[i].fd == outFd ? outFd : errFd) = -1;
      }
    }
  }
}

// A variable that is set but empty counts as unset.
std::string fromEnvOrBuild(const char* name, const char* built) {
  const char* v = std::getenv(name);
  return v && *v ? v : built;
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  int in[2], out[2], err[2];
  if (::pipe(in) || ::pipe(out) || ::pipe(err)) throw std::runtime_error("pipe failed");
  ::signal(SIGPIPE, SIG_IGN);
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // A copy of in[1] left open in the child would keep its own standard input from ever ending.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    if (!options.workingDirectory.empty() && ::chdir(options.workingDirectory.c_str()) != 0) _exit(126);
    // putenv keeps the pointer rather than a copy; the strings in options outlive it, as execv or
    // _exit follows.
    for (const std::string& kv : options.extraEnv) ::putenv(const_cast<char*>(kv.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    // Reached only when execv fails. _exit skips the exit handlers and stdio buffers inherited
    // from the test process.
    _exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  ProcessResult r;
  pump(in[1], options.input, out[0], err[0], &r);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal leaves exitCode at -1.
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

std::string gazetToolPath() { return fromEnvOrBuild("GAZET_TOOL", GAZET_TOOL_PATH); }
std::string gazetLookupPath() { return fromEnvOrBuild("GAZET_LOOKUP", GAZET_LOOKUP_PATH); }
std::string gazetLibraryPath() { return fromEnvOrBuild("GAZET_LIBRARY", GAZET_LIBRARY_PATH); }

std::string realDatabasePath() {
  std::string path = fromEnvOrBuild("GAZET_REAL_DB", GAZET_REAL_DB_PATH);
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? path : std::string();
}

}  // namespace gazet
