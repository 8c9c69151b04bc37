// Reading standard input as raw bytes, as each platform offers it.
#pragma once

#include <cstddef>
#include <string>

namespace gazet {

struct InputRead {
  bool ok = true;     // false: the read failed, `error` says why
  size_t count = 0;   // bytes read; 0 with ok at the end of the input
  std::string error;  // the system's text for the failure
};

// Reads up to `size` bytes of standard input into `buffer`, waiting for at
// least one unless the input has ended.
InputRead readStandardInput(char* buffer, size_t size);

}  // namespace gazet
