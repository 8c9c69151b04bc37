// Writes the model as gbwry.dat, sealed with its MD5 digest.
#pragma once

#include <cstdint>
#include <string>

#include "export/writer_result.h"
#include "source/model.h"

namespace gazet {

// Some programs that read gbwry.dat refuse a file larger than this many
// bytes (decimal).
constexpr uint64_t kGbwryReaderLimit = 10000000;

// kTooManyTexts, with nothing written, when the pool holds more than the
// format's 65,535 texts.
WriteOutcome writeGbwryFile(const Model& model, const std::string& outputPath);

}  // namespace gazet
