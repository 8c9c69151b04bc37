// The tool's messages about its outputs: what a writer's outcome is said as,
// the packing lines and the size summaries. Every text of the writers' side
// is here; the writers themselves print nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "export/gazet_writer.h"
#include "export/writer_result.h"

namespace gazet {

// What a size summary says of the input: its label (the format's name, as
// in "qqwry: ") and its size in bytes.
struct InputSummary {
  std::string_view label;
  uint64_t size = 0;
};

// The text before the path of an output that cannot be created.
inline constexpr std::string_view kCannotOpenText = "无法打开";     // gazet.dat
inline constexpr std::string_view kCannotProduceText = "无法生成";  // gbwry.dat, the listing

// The line for an output that was not written: `cannotCreate`, the path
// and the system's reason in brackets when it could not be created; the
// path and the reason when the write failed part way; the refusals (a
// record area too large, too many texts for gbwry.dat). Prints nothing and
// returns true for a written output.
bool reportWrite(const WriteOutcome& outcome, std::string_view cannotCreate);

// The line of the library written next to the tool (`fileName` is its name
// on this system): its size in whole KB, or the plea to close the programs
// that use it, with the system's reason, when it could not be created or
// replaced.
bool reportLibraryWrite(const WriteOutcome& outcome, std::string_view fileName);

// "写入失败: " path " (" reason ")"
void printWriteFailure(const WriteOutcome& outcome);

// "<label>: N字节  <output>: M字节  压缩率: r%"
void printSizeSummary(const InputSummary& input, std::string_view outputLabel, uint64_t outputSize);

// The packing lines: "正在LZMA压缩,请稍等..." before, then the error code or
// both sizes when the packed form is used. `inPlace` (on a terminal) redraws
// the first line with the share packed so far.
PackWatch packingDisplay(bool inPlace);

// The gbwry.dat lines: the thanks before the writer runs, the warning above
// the size some readers load.
void printGbwryThanks();
void printGbwryTooLargeWarning();

}  // namespace gazet
