// A QQwry database through the real reader (and writer), for tests and
// benchmarks that need what the tool would make of it.
#pragma once

#include <cstdint>
#include <string>

#include "common/coding.h"
#include "source/model.h"

namespace gazet {

// The model the tool makes of `qqwryPath` (QQwry or ipdb) with `discard` as
// its -d text, and the file's size; false when loading or the walk failed.
bool readQqwryModel(const std::string& qqwryPath, const std::string& discard, Model* model,
                    uint32_t* inputSize);

// Converts `qqwryPath` into a gazet.dat at `outputPath` (packed when
// `useLzma`), with `discard` as the tool's -d text; false when the reader or
// the writer failed. Both print their usual lines.
bool convertQqwry(const std::string& qqwryPath, const std::string& outputPath, bool useLzma,
                  const std::string& discard = "");

// convertQqwry() without a discard text, answering the bytes written; empty
// when either step failed.
Bytes convertToGazet(const std::string& qqwryPath, const std::string& outputPath, bool useLzma);

}  // namespace gazet
