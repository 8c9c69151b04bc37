// The system's wvsprintfA, which writes at most 1024 bytes and takes no
// size: it formats into room of its own, cut to the caller's.
#include <windows.h>

#include <cstdarg>
#include <cstring>

#include "library/date_text.h"

namespace gazet {

void formatText(char* out, size_t size, const char* format, ...) {
  if (size == 0) return;
  char room[1025];
  va_list args;
  va_start(args, format);
  int n = wvsprintfA(room, format, args);
  va_end(args);
  size_t length = n < 0 ? 0 : size_t(n) < size ? size_t(n) : size - 1;
  std::memcpy(out, room, length);
  out[length] = '\0';
}

}  // namespace gazet
