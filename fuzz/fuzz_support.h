// What every harness needs besides its subject: a check that stops the run
// with a line saying which property broke. (A harness whose subject prints
// links quiet_stdout_init.cpp, which keeps standard output quiet.)
#pragma once

#include <cstdio>
#include <cstdlib>

namespace gazet::fuzz {

// A broken property is a finding: libFuzzer keeps the input that broke it.
[[noreturn]] inline void fail(const char* what, unsigned long long detail) {
  std::fprintf(stderr, "property broken: %s (%llu)\n", what, detail);
  std::abort();
}

inline void require(bool holds, const char* what, unsigned long long detail = 0) {
  if (!holds) fail(what, detail);
}

}  // namespace gazet::fuzz
