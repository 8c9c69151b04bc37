// The platform's text formatter behind the date text: printf's conversions
// (snprintf on POSIX, wvsprintfA on Windows), the result cut to fit `size`
// bytes with its terminating NUL.
#pragma once

#include <cstddef>

namespace gazet {

[[gnu::format(printf, 3, 4)]] void formatText(char* out, size_t size, const char* format, ...);

}  // namespace gazet
