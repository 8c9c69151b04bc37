// gazet.dat made from a QQwry database by the real reader and writer, for
// tests and benchmarks that need what the tool would write.
#pragma once

#include <string>

#include "common/coding.h"

namespace gazet {

// Converts `qqwryPath` into a gazet.dat at `outputPath` (packed when
// `useLzma`), with `discard` as the tool's -d text; false when the reader or
// the writer failed. Both print their usual lines.
bool convertQqwry(const std::string& qqwryPath, const std::string& outputPath, bool useLzma,
                  const std::string& discard = "");

// convertQqwry() without a discard text, answering the bytes written; empty
// when either step failed.
Bytes convertToGazet(const std::string& qqwryPath, const std::string& outputPath, bool useLzma);

}  // namespace gazet
