// What a writer tells the driver: whether the requested output was written,
// and whether the run still ends with the timing line.
#pragma once

#include <string>
#include <string_view>

#include "common/file_output.h"

namespace gazet {

struct WriteOutcome {
  bool written = true;
  bool printTiming = true;
};

inline constexpr WriteOutcome kOutputWritten{true, true};
// The output was not written; the run still ends with the timing line.
inline constexpr WriteOutcome kOutputFailed{false, true};

// How a writer names an output it could not create: its text followed by
// the path ("无法生成" + path), or its text as a line of its own.
enum class CannotCreateLine { kTextThenPath, kTextOnly };

// Prints the line for a failed output: the writer's own line when the file
// could not be created, otherwise the path and the system's reason for the
// failure part way. Prints nothing and returns true when `result` is ok.
bool reportOutputResult(const std::string& path, const OutputResult& result,
                        std::string_view cannotCreateText,
                        CannotCreateLine form = CannotCreateLine::kTextThenPath);

}  // namespace gazet
