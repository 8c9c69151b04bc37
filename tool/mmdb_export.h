// gazet -m: the MaxMind DB export of the converted input, and its lines.
#pragma once

#include <cstdint>
#include <string>

#include "export/mmdb_writer.h"
#include "export/writer_result.h"

namespace gazet {

// Writes the export of `input` (built now) to `outputPath` and prints the
// size summary, or why nothing was written.
WriteOutcome writeMmdbExport(const MmdbInput& input, const std::string& outputPath, uint32_t inputSize);

}  // namespace gazet
