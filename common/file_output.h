// Whole-file output: the content goes to a temporary file in the target's
// directory, is flushed to disk and renamed over the target. A failure at any
// step removes the temporary file, so an existing target keeps its content.
#pragma once

#include <string>

#include "common/coding.h"

namespace gazet {

enum class OutputStatus {
  kOk,
  kCannotCreate,  // the temporary file could not be created
  kCannotWrite,   // a write, flush, close or the rename failed
};

struct OutputResult {
  OutputStatus status = OutputStatus::kOk;
  int error = 0;  // errno of the failing step
  bool ok() const { return status == OutputStatus::kOk; }
};

OutputResult writeWholeFile(const std::string& path, ByteSpan content);

// The line for a write that failed part way: the path, then what went wrong.
void printWriteFailure(const std::string& path, const OutputResult& result);

}  // namespace gazet
