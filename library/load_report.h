// What the user is told when a load fails: the message that a message box
// shows, or the same as one line on standard error. Its texts come from the
// library's one table of status texts.
#pragma once

#include <cstddef>

#include "library/load_status.h"

namespace gazet {

struct LoadMessage {
  const char* text = "";         // the status text, or the data file's path as given
  const char* caption = nullptr; // nullptr when the message has none
};

// The message of a failed load of the file at `path`; its program texts in
// GBK when `gbk`, in UTF-8 otherwise (paths stay the bytes they were given).
// It refers to `path` and to the table's texts.
LoadMessage loadMessageFor(LoadStatus status, const char* path, bool gbk);

// The message as one line, with its newline: caption, ": ", text; the text
// alone without a caption. Writes as much of it as fits, terminated, into
// the `room` bytes at `out` (none when `room` is 0) and answers the whole
// line's length, as snprintf does.
size_t formatMessageLine(const LoadMessage& message, char* out, size_t room);

}  // namespace gazet
