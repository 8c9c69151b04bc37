// Standard input through the handle itself, in binary: the C runtime's text
// mode would turn CR LF into LF and stop at a Ctrl-Z byte.
#include <windows.h>

#include <cstdint>
#include <string>

#include "lookup/standard_input.h"

namespace gazet {

InputRead readStandardInput(char* buffer, size_t size) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  // A process started without standard input, as a closed descriptor on POSIX.
  if (in == nullptr || in == INVALID_HANDLE_VALUE) {
    return InputRead{false, 0, "error " + std::to_string(ERROR_INVALID_HANDLE)};
  }
  DWORD got = 0;
  DWORD want = size > UINT32_MAX ? UINT32_MAX : DWORD(size);
  if (ReadFile(in, buffer, want, &got, nullptr)) return InputRead{true, size_t(got), {}};
  DWORD error = GetLastError();
  // The writing end of a pipe was closed: that is the end of the input.
  if (error == ERROR_BROKEN_PIPE) return InputRead{true, 0, {}};
  return InputRead{false, 0, "error " + std::to_string(error)};
}

}  // namespace gazet
