// The writer side of a run: the checks of the output before anything is
// read, the writer the settings select with its messages, and the library
// written next to the tool.
#pragma once

#include "source/model.h"
#include "source/model6.h"
#include "source/place_details.h"
#include "tool/messages.h"
#include "tool/run_settings.h"

namespace gazet {

// True, after its line, when the output must not be written at all (a
// device name other than NUL and CON on Windows, or the input itself); the
// run then ends without the timing line.
bool refuseOutput(const RunSettings& settings);

// What the reader filled for a run: the IPv4 model always; for an ipdb
// input, where the run's output takes them, its IPv6 ranges and the
// fields of its places (empty otherwise).
struct ConvertedInput {
  Model& model;
  Model6& model6;
  PlaceDetails& details;
  InputSummary summary;  // the input's format name and size
};

// The IPv6 ranges and place fields a run's output takes from an ipdb input.
bool wantsModel6(const RunSettings& settings);
bool wantsDetails(const RunSettings& settings);

// Writes the output the settings select from `input`, with its messages and
// the size summary naming it; clears `printTiming` when the work was
// refused. The exit status of the run.
int writeConversion(const RunSettings& settings, ConvertedInput& input, bool* printTiming);

// Writes the lookup library the tool carries next to the tool; the exit
// status of the run.
int writeOwnLibrary();

}  // namespace gazet
