// Runs a built program for an end-to-end test and captures what it printed.
#pragma once

#include <string>
#include <vector>

namespace gazet {

struct ProcessResult {
  int exitCode = -1;      // the 8-bit exit status (an exit of -1 reads 255)
  int signal = 0;         // the signal that ended it, or 0
  std::string out;        // standard output
  std::string err;        // standard error
};

struct ProcessOptions {
  std::string workingDirectory;            // empty: the test's own
  std::vector<std::string> extraEnv;       // "NAME=value", added to the environment
  std::string input;                       // written to standard input
};

// The environment addition of a run whose messages are to come in UTF-8.
inline const std::vector<std::string> kUtf8Console = {"LC_ALL=C.UTF-8"};

ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// Paths of the built programs, set by the build.
std::string gazetToolPath();
std::string gazetLookupPath();
std::string gazetLibraryPath();
// The real database, or empty when it has not been fetched.
std::string realDatabasePath();

}  // namespace gazet
