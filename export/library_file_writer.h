// Writes the lookup library that the tool carries, whole, to a path the
// tool's platform chose (next to the tool's own executable).
#pragma once

#include <string>

#include "common/coding.h"
#include "export/writer_result.h"

namespace gazet {

// kNoImage, with nothing written, when `libraryImage` is empty. An existing
// library keeps its content unless written.
WriteOutcome writeLibraryFile(ByteSpan libraryImage, const std::string& path);

}  // namespace gazet
