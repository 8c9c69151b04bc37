// The writer side of a run: the checks of the output before anything is
// read, the writer the settings select with its messages, and the library
// written next to the tool.
#pragma once

#include "source/model.h"
#include "tool/messages.h"
#include "tool/run_settings.h"

namespace gazet {

// True, after its line, when the output must not be written at all (a
// device name other than NUL and CON on Windows, or the input itself); the
// run then ends without the timing line.
bool refuseOutput(const RunSettings& settings);

// Writes the output the settings select from `model`, with its messages and
// the size summary naming `input`; clears `printTiming` when the work was
// refused. The exit status of the run.
int writeConversion(const RunSettings& settings, Model& model, const InputSummary& input,
                    bool* printTiming);

// Writes the lookup library the tool carries next to the tool; the exit
// status of the run.
int writeOwnLibrary();

}  // namespace gazet
