// A QQwry database through the real reader (and writer), for tests and
// benchmarks that need what the tool would make of it.
#pragma once

#include <cstdint>
#include <string>

#include "common/coding.h"
#include "source/model.h"
#include "source/model6.h"
#include "source/place_details.h"

namespace gazet {

// The model the tool makes of `qqwryPath` (QQwry or ipdb) with `discard` as
// its -d text, and the file's size; false when loading or the walk failed.
bool readQqwryModel(const std::string& qqwryPath, const std::string& discard, Model* model,
                    uint32_t* inputSize);

// The models the tool makes of `path` for an export that takes everything
// (gazet -m): the IPv4 model and, from an ipdb input, its IPv6 ranges and
// place fields (left empty for QQwry). False when loading or the walk failed.
bool readInputModels(const std::string& path, Model* model, Model6* model6, PlaceDetails* details);

// Converts `qqwryPath` into a gazet.dat at `outputPath` (packed when
// `useLzma`), with `discard` as the tool's -d text; false when the reader or
// the writer failed. Both print their usual lines.
bool convertQqwry(const std::string& qqwryPath, const std::string& outputPath, bool useLzma,
                  const std::string& discard = "");

// convertQqwry() without a discard text, answering the bytes written; empty
// when either step failed.
Bytes convertToGazet(const std::string& qqwryPath, const std::string& outputPath, bool useLzma);

}  // namespace gazet
