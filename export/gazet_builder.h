// Turns the model into gazet.dat: finds the spans, encodes the records and
// hands them to the writer.
#pragma once

#include "export/encoded_gazet.h"
#include "export/gazet_writer.h"
#include "export/writer_result.h"
#include "source/model.h"

namespace gazet {

// Finds the spans, then encodes every span record and every detail record
// (a range that its span does not already answer). Writes the placement
// state into the model's text and location entries, and adds the empty
// location when the model lacks it. False when the record area reaches
// 2^24 bytes, beyond what its 24-bit offsets can address.
bool encodeGazetRecords(Model& model, EncodedGazet* out);

// encodeGazetRecords, then writeGazetFile (kAreaTooLarge when the first
// fails).
WriteOutcome buildGazetFile(Model& model, const GazetOutputSettings& settings,
                            const PackWatch& watch = {});

}  // namespace gazet
