// gazet-lookup's exit statuses, in one place (--help and the manual page
// list them in this order).
#pragma once

namespace gazet {

enum ExitStatus : int {
  kExitAnswered = 0,        // every input answered
  kExitDataNotLoaded = 1,   // the data file (or --verify's database) did not load
  kExitBadCommandLine = 2,
  kExitBadInput = 3,        // some input was no address, an IPv6 one without IPv6 data, or a line too long
                            // (the rest was answered)
  kExitWriteFailed = 4,     // writing the output failed
  kExitMismatch = 5,        // --verify found wrong answers
  kExitInputUnreadable = 6, // standard input could not be read (a folder, a closed descriptor)
  // The reader of the output closed its end of the pipe (`| head -1`): the
  // run ends without a message, with the status a POSIX shell gives a
  // program that SIGPIPE ended (which is how it ends on Linux, unless the
  // signal is ignored).
  kExitOutputClosed = 141,
};

}  // namespace gazet
