/*
 * Makes one read of descriptor 0, repeated only when a signal interrupts it before any byte has
 * arrived.
 */
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lookup/standard_input.h"

namespace gazet {

InputRead readStandardInput(char* buffer, size_t size) {
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, buffer, size);
    if (n >= 0) return InputRead{true, size_t(n), {}};
    if (errno != EINTR) return InputRead{false, 0, std::strerror(errno)};
  }
}

}  // namespace gazet
