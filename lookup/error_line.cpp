/*
 * Sends a message and its newline to standard error in one fwrite, and turns a failed output write
 * into an exit status. writeFailed must come right after the failure, while errno still tells the
 * cause.
 */
#include "lookup/error_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/console.h"
#include "lookup/exit_status.h"
#include "lookup/standard_output.h"

namespace gazet {

void printError(const std::string& bytes) {
  std::string line = bytes + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

int writeFailed() {
  int error = errno;  // before anything else can change it
  if (outputPipeClosed()) return kExitOutputClosed;
  printError(consoleText("写入标准输出失败: ") + std::strerror(error));
  return kExitWriteFailed;
}

}  // namespace gazet
