// Turns the model into gazet.dat: finds the spans, encodes the records and
// hands them to the writer.
#pragma once

#include <cstdint>
#include <string>

#include "export/writer_result.h"
#include "source/model.h"

namespace gazet {

struct GazetOutputSettings {
  std::string outputPath;
  bool useLzma = false;
  uint32_t inputSize = 0;  // bytes of the QQwry file, for the size report
};

// Writes the placement state into the model's text and location entries.
WriteOutcome buildGazetFile(Model& model, const GazetOutputSettings& settings);

}  // namespace gazet
