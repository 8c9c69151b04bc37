// The start of the harnesses whose subject prints its lines (the reader's
// and the writer's reports): standard output goes to /dev/null for the whole
// run, and libFuzzer keeps reporting on standard error.
#include "tests/kit/quiet_stdout.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static gazet::QuietStdout quiet;
  return 0;
}
