// What the user is told when a load fails: the message that a message box
// shows, or the same as one line on standard error. Its texts come from the
// library's one table of status texts.
#pragma once

#include <string>

#include "library/load_status.h"

namespace gazet {

struct LoadMessage {
  std::string text;     // the status text, or the data file's path as given
  std::string caption;  // empty when the message has none
};

// The message of a failed load of the file at `path`; its program texts in
// GBK when `gbk`, in UTF-8 otherwise (paths stay the bytes they were given).
LoadMessage loadMessageFor(LoadStatus status, const std::string& path, bool gbk);

// The message as one line, without its newline: caption, ": ", text; the
// text alone without a caption.
std::string messageLine(const LoadMessage& message);

}  // namespace gazet
