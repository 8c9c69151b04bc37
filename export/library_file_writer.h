// Writes the lookup library that the tool carries next to the tool's own
// executable.
#pragma once

#include <string>

#include "common/coding.h"
#include "export/writer_result.h"

namespace gazet {

// `executablePath` is the tool's own path; the library lands in its folder.
// An empty path means it could not be obtained.
WriteOutcome writeLibraryFile(ByteSpan libraryImage, const std::string& executablePath);

}  // namespace gazet
