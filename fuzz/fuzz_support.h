// What every harness needs besides its subject: a quiet standard output
// (the code under test prints its progress and errors there, libFuzzer
// reports on standard error) and a check that stops the run with a line
// saying which property broke.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace gazet::fuzz {

inline void silenceStdout() {
  std::fflush(stdout);
  int devNull = ::open("/dev/null", O_WRONLY);
  if (devNull >= 0) {
    ::dup2(devNull, STDOUT_FILENO);
    ::close(devNull);
  }
}

// A broken property is a finding: libFuzzer keeps the input that broke it.
[[noreturn]] inline void fail(const char* what, unsigned long long detail) {
  std::fprintf(stderr, "property broken: %s (%llu)\n", what, detail);
  std::abort();
}

inline void require(bool holds, const char* what, unsigned long long detail = 0) {
  if (!holds) fail(what, detail);
}

}  // namespace gazet::fuzz
