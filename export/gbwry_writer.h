// Writes the model as gbwry.dat, sealed with its MD5 digest.
#pragma once

#include <cstdint>
#include <string>

#include "export/writer_result.h"
#include "source/model.h"

namespace gazet {

WriteOutcome writeGbwryFile(const Model& model, const std::string& outputPath, uint32_t inputSize);

}  // namespace gazet
