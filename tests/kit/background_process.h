// A program that a test starts and leaves running (a server), then stops.
// POSIX only.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace gazet {

class BackgroundProcess {
 public:
  // Starts argv[0] (a path) with standard output and error going to
  // `logPath`; standard input is /dev/null.
  BackgroundProcess(const std::vector<std::string>& argv, const std::string& logPath);
  ~BackgroundProcess();  // stops it if still running
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  // Whether it has not exited yet.
  bool running();
  // Sends `signal`, waits up to `seconds` for the exit, then kills it.
  // Returns the exit status, or 128 + the signal that ended it.
  int stop(int signal, double seconds);

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

}  // namespace gazet
