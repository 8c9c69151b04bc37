#include "library/load_report.h"

#include <cstring>

#include "library/status_texts.h"

namespace gazet {
namespace {

// Appends `piece` to the line at `out` as far as it fits, keeping a byte
// for the terminator; `*length` counts the whole line.
void append(const char* piece, char* out, size_t room, size_t* length) {
  const size_t n = std::strlen(piece);
  if (*length + 1 < room) {
    const size_t fits = room - 1 - *length;
    std::memcpy(out + *length, piece, n < fits ? n : fits);
  }
  *length += n;
}

}  // namespace

LoadMessage loadMessageFor(LoadStatus status, const char* path, bool gbk) {
  const StatusText& row = statusTextOf(status);
  const char* text = gbk ? row.gbk : row.utf8;
  if (row.form == ReportForm::kPathUnderCaption) return {path, text};
  return {text, nullptr};
}

size_t formatMessageLine(const LoadMessage& message, char* out, size_t room) {
  size_t length = 0;
  if (message.caption != nullptr) {
    append(message.caption, out, room, &length);
    append(": ", out, room, &length);
  }
  append(message.text, out, room, &length);
  append("\n", out, room, &length);
  if (room > 0) out[length < room ? length : room - 1] = '\0';
  return length;
}

}  // namespace gazet
