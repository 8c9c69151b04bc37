// What the user is told when a load fails: the message that a message box
// would show, as one line on standard error.
#pragma once

#include <string>

#include "library/load_status.h"

namespace gazet {

struct LoadMessage {
  std::string text;        // a program text (UTF-8), or the data file's path
  bool textIsPath = false; // the path goes out as the bytes it was given
  std::string caption;     // UTF-8; empty when the message has none
};

// The message of a failed load of the file at `path` (empty for kLoaded).
LoadMessage loadMessageFor(LoadStatus status, const std::string& path);

// The line for a message, without its newline: caption, ": ", text; the
// text alone without a caption. Program texts are GBK when `gbkConsole`.
std::string messageLine(const LoadMessage& message, bool gbkConsole);

}  // namespace gazet
