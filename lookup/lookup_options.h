// The command line of gazet-lookup:
//   gazet-lookup [--data FILE] [--data6 FILE] [--format tsv|json] [--utf8] [--range] [--int] [IP ...]
//   gazet-lookup [--data FILE] [--data6 FILE] [--format tsv|json] [--utf8] --info
//   gazet-lookup [--data FILE] [--data6 FILE] --verify QQWRY|IPDB [--discard TEXT]
//   gazet-lookup --help | --version
// Read with Boost.Program_options, as gazet's command line is: every option
// that takes a value takes it as the next word or after '=', each option
// is given at most once, "--" ends the options, and an option that the way
// of running does not use is refused rather than ignored.
#pragma once

#include <string>
#include <vector>

#include "lookup/answer_writer.h"

namespace gazet {

struct LookupOptions {
  std::string dataPath;        // empty: gazet.dat next to the executable
  std::string data6Path;       // empty: gazet6.dat next to the IPv4 data file
  std::string verifyPath;      // the QQwry or ipdb database to check against; empty: look up
  std::string discardText;     // as given on the command line
  bool hasDiscard = false;
  OutputSettings output;
  bool integers = false;       // --int: a decimal number is an address too
  bool info = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> addresses;  // empty: one address per line from stdin
};

// False, after saying why on standard error, when the command line is not
// understood.
bool parseLookupOptions(int argc, char** argv, LookupOptions* out);

// The usage text of --help, with where the data file is looked for.
std::string usageText(const std::string& defaultDataPath);

}  // namespace gazet
