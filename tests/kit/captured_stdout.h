// Collects what is written to standard output while it lives, down to the
// file descriptor, so that lines written by any means are caught. take()
// ends the capture and returns the bytes.
#pragma once

#include <cstdio>
#include <string>

#include "tests/kit/temp_dir.h"

namespace gazet {

class CapturedStdout {
 public:
  CapturedStdout();
  ~CapturedStdout();
  CapturedStdout(const CapturedStdout&) = delete;
  CapturedStdout& operator=(const CapturedStdout&) = delete;

  std::string take();

 private:
  // A file of a folder of its own: the C library's tmpfile() on Windows
  // names its files in the drive's root by a per-process counter, so tests
  // running side by side would collide.
  TempDir dir_;
  std::FILE* file_ = nullptr;
  int saved_ = -1;
};

}  // namespace gazet
