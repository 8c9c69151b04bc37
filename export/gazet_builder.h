// Turns the model into gazet.dat: finds the spans, encodes the records and
// hands them to the writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/huge_page_allocator.h"
#include "export/record_encoder.h"
#include "export/writer_result.h"
#include "gazetfmt/gazet_format.h"
#include "source/model.h"

namespace gazet {

struct GazetOutputSettings {
  std::string outputPath;
  bool useLzma = false;
  uint32_t inputSize = 0;  // bytes of the QQwry file, for the size report
};

// The encoded records as the writer takes them. `area.base` is
// kGazetHeaderSize: the header is later filled into that room and the
// indexes appended behind the area, so the buffer becomes the plain image
// without a copy.
struct EncodedGazet {
  RecordArea area;
  HugePageVector<IndexEntry> spanEntries;    // one per span record, in span order
  HugePageVector<IndexEntry> detailEntries;  // one per detail record, in range order
};

// Finds the spans, then encodes every span record and every detail record
// (a range that its span does not already answer). Writes the placement
// state into the model's text and location entries, and adds the empty
// location when the model lacks it. False, after saying so, when the record
// area reaches 2^24 bytes, beyond what its 24-bit offsets can address.
bool encodeGazetRecords(Model& model, EncodedGazet* out);

// encodeGazetRecords, then writeGazetFile (export/gazet_writer.h).
WriteOutcome buildGazetFile(Model& model, const GazetOutputSettings& settings);

}  // namespace gazet
