// gazet -m: the MaxMind DB export of the converted input, and its lines.
#pragma once

#include <string>

#include "export/mmdb_writer.h"
#include "tool/messages.h"

namespace gazet {

// Writes the export of `mmdb` (built now) to `outputPath` and prints the
// size summary naming `input`, or why nothing was written; clears
// `printTiming` when the data does not fit the format. True when written.
bool writeMmdbExport(const MmdbInput& mmdb, const std::string& outputPath, const InputSummary& input,
                     bool* printTiming);

}  // namespace gazet
