// The system's part of TempDir: making a fresh folder and unlocking one a
// test has made read-only.
#pragma once

#include <string>

namespace gazet {

// A new, empty folder of the test's own (throws when none can be made).
std::string createTempDirectory();
void makeWritable(const std::string& folder);

}  // namespace gazet
