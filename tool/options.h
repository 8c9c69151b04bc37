// The command line: the option table, the hint, the help and the version
// texts, and the run settings derived from what was given.
#pragma once

#include <string>

#include "tool/run_settings.h"

namespace gazet {

// Fills `settings` from the arguments; prints the hint when there are none,
// and the help or the version text when asked for (and then selects no work).
// A command line the option library rejects throws its exception
// (boost::program_options::error). An argument that is no option is
// rejected here: false, after its line and the hint; so is -6 beside -g or
// -m (outputs without an IPv6 form of their own), after its line.
bool parseOptions(int argc, const char* const* argv, RunSettings* settings);

// "使用"gazet -h"命令可查看更多选项"
void printHint();

// The file the command line has a conversion write, without printing
// anything; empty when it writes none or is rejected.
std::string requestedOutputPath(int argc, const char* const* argv);

}  // namespace gazet
