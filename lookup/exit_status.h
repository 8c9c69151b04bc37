// gazet-lookup's exit statuses, in one place (--help and the manual page
// list them in this order).
#pragma once

namespace gazet {

enum ExitStatus : int {
  kExitAnswered = 0,       // every input answered
  kExitDataNotLoaded = 1,  // the data file (or --verify's database) did not load
  kExitBadCommandLine = 2,
  kExitBadInput = 3,       // some input was not an IPv4 address (the rest was answered)
  kExitWriteFailed = 4,    // writing the output failed
  kExitMismatch = 5,       // --verify found wrong answers
};

}  // namespace gazet
