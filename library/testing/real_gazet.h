// gazet.dat made from a QQwry database by the real reader and writer, for
// tests and benchmarks that need the real data.
#pragma once

#include <string>

#include "common/coding.h"

namespace gazet {

// Converts `qqwryPath` into a gazet.dat at `outputPath` (packed when
// `useLzma`) and returns its bytes; empty when either step failed. The
// reader and the writer print their usual lines.
Bytes convertToGazet(const std::string& qqwryPath, const std::string& outputPath, bool useLzma);

}  // namespace gazet
