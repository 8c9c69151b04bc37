#pragma once

// What a test does when this machine lacks something it needs (the real
// database, the zh_CN.GBK locale). On a developer's machine it skips, so
// that a fresh checkout passes; in CI (CI=true, as CI services set it) it
// fails, so that a runner which lost the database or the locale (a package
// install regenerates the locale archive) cannot pass by skipping.
//
// The macro is used inside a GoogleTest body; the kit itself does not link
// GoogleTest.

#include <cstdlib>
#include <cstring>

namespace gazet {

inline bool missingNeedFails() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

}  // namespace gazet

// Ends the test: GAZET_MISSING_NEED("real database not fetched");
#define GAZET_MISSING_NEED(what)                                 \
  if (::gazet::missingNeedFails())                               \
    GTEST_FAIL() << (what) << " (CI=true: needed, not skipped)"; \
  else                                                           \
    GTEST_SKIP() << (what)
