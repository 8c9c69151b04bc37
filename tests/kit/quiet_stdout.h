// Sends standard output to /dev/null while it lives, for benchmarks and
// harnesses around code that prints its own lines.
#pragma once

namespace gazet {

class QuietStdout {
 public:
  QuietStdout();
  ~QuietStdout();
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace gazet
