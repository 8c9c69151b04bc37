// Collects what is written to standard output while it lives, down to the
// file descriptor, so that lines written by any means are caught. take()
// ends the capture and returns the bytes.
#pragma once

#include <cstdio>
#include <string>

namespace gazet {

class CapturedStdout {
 public:
  CapturedStdout();
  ~CapturedStdout();
  CapturedStdout(const CapturedStdout&) = delete;
  CapturedStdout& operator=(const CapturedStdout&) = delete;

  std::string take();

 private:
  std::FILE* file_ = nullptr;
  int saved_ = -1;
};

}  // namespace gazet
