// The lines that reading an input ends with, from the reader's outcome: the
// message of a failure, or the count of valid records and what the reading
// replaced or discarded. Shared by the tool and gazet-lookup's --verify.
#pragma once

#include <string_view>

#include "source/source_outcome.h"

namespace gazet {

// A failure: its one line ("无法打开" and the path, the path and "文件有损坏",
// and the like). A success: "共有" N "条有效数据", then a line for the
// characters made "?" when there were any, and a line when `discardText`
// (the -d text as the walk compared it) matched no text.
void printSourceOutcome(const SourceOutcome& outcome, std::string_view discardText);

// The input's format as the size summaries name it: "qqwry" or "ipdb".
const char* sourceFormatName(SourceFormat format);

}  // namespace gazet
