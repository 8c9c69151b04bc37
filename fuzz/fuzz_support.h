// What every harness needs besides its subject: a check that stops the run
// with a line saying which property broke. (A harness whose subject prints
// links quiet_stdout_init.cpp, which keeps standard output quiet.)
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace gazet::fuzz {

// A broken property is a finding: libFuzzer keeps the input that broke it.
[[noreturn]] inline void fail(const char* what, unsigned long long detail) {
  std::fprintf(stderr, "property broken: %s (%llu)\n", what, detail);
  std::abort();
}

inline void require(bool holds, const char* what, unsigned long long detail = 0) {
  if (!holds) fail(what, detail);
}

// The texts the round-trip harnesses give their ranges, by the input's
// choice: a small set, so that texts and places repeat and spans form (the
// empty text, texts that differ by a space, two-byte GBK texts, one longer
// than the classic lookups' 1023-byte copies).
inline const std::string& placeText(unsigned choice) {
  static const std::string kTexts[8] = {
      "",
      "A",
      "B",
      "A ",                        // differs from "A" by a trailing space
      "\xB1\xB1\xBE\xA9",          // GBK: 北京
      "\xB1\xB1\xBE\xA9\xCA\xD0",  // GBK: 北京市, the text above and more
      "(qz&&vk)",
      std::string(1500, 'L'),
  };
  return kTexts[choice % 8];
}

}  // namespace gazet::fuzz
