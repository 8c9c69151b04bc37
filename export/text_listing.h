// Writes the range table as a text listing: the record count, then one line
// per range with a place, CR LF line ends, texts as their bytes.
#pragma once

#include <string>

#include "export/writer_result.h"
#include "source/model.h"

namespace gazet {

WriteOutcome writeTextListing(const Model& model, const std::string& outputPath);

}  // namespace gazet
