// What a writer tells the driver: whether the requested output was written,
// and whether the run still ends with the timing line.
#pragma once

namespace gazet {

struct WriteOutcome {
  bool written = true;
  bool printTiming = true;
};

}  // namespace gazet
