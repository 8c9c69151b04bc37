// The tool's run: the banner, the command line, the one piece of work it
// selects, the timing line and the exit status.
#pragma once

#include <cstdint>
#include <string>

namespace gazet {

// Exit statuses of a run.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // the output was not written, the work was refused, or the command line was rejected
constexpr int kExitBadInput = -1;   // the input could not be opened or was rejected

// One run; returns the exit status. A command line the option library
// rejects escapes as its exception, after the banner.
int runGazet(int argc, const char* const* argv);

// "转换消耗" + seconds + "秒" for the ticks between `start` and `now`.
std::string timingLine(uint32_t start, uint32_t now);

}  // namespace gazet
