// The platform's text formatter behind the date text: printf's conversions
// (snprintf on POSIX, wvsprintfA on Windows), the result cut to fit `size`
// bytes with its terminating NUL.
#pragma once

#include <cstddef>

#include "common/compiler.h"

namespace gazet {

GAZET_PRINTF_LIKE(3, 4) void formatText(char* out, size_t size, const char* format, ...);

}  // namespace gazet
