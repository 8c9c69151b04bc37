// The command line of gazet-lookup:
//   gazet-lookup [--data FILE] [IP ...]
//   gazet-lookup [--data FILE] --verify QQWRY [--discard TEXT]
#pragma once

#include <string>
#include <vector>

namespace gazet {

struct LookupOptions {
  std::string dataPath;        // empty: gazet.dat next to the executable
  std::string verifyPath;      // the QQwry database to check against; empty: look up
  std::string discardText;     // as given on the command line
  bool hasDiscard = false;
  std::vector<std::string> addresses;  // empty: one address per line from stdin
};

// False, after printing the usage, when the command line is not understood.
bool parseLookupOptions(int argc, char** argv, LookupOptions* out);

}  // namespace gazet
