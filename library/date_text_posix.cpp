/*
 * Forwards the arguments to vsnprintf, which bounds the output and accepts size 0.
 */
#include <cstdarg>
#include <cstdio>

#include "library/date_text.h"

namespace gazet {

void formatText(char* out, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(out, size, format, args);
  va_end(args);
}

}  // namespace gazet
