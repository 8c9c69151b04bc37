// Assembles gazet.dat from the encoded record area: header, record area,
// span index and detail index; packs the payload with LZMA when asked to,
// seals the file with its CRC-32 and writes it. Prints nothing: packing
// tells its caller how it goes through the callbacks of a PackWatch.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/coding.h"
#include "export/encoded_gazet.h"
#include "export/writer_result.h"
#include "gazetfmt/lzma_codec.h"

namespace gazet {

struct GazetOutputSettings {
  std::string outputPath;
  bool useLzma = false;
};

// What packing came to. The sizes are those of the whole file.
struct PackOutcome {
  PackCode code = kPackOk;  // the packer's code; the file stays plain unless kPackOk
  bool used = false;        // the packed form was smaller and replaced the payload
  uint64_t plainSize = 0;   // the file before packing
  uint64_t packedSize = 0;  // the file packed (when used)
};

// The caller's view of packing; any of the three may be empty. `started`
// comes before the packer runs, `advanced` as it goes (bytes done of the
// total), `finished` once it is over, before the file is written.
struct PackWatch {
  std::function<void()> started;
  PackProgress advanced;
  std::function<void(const PackOutcome&)> finished;
};

// The current local time in the header's packing.
uint32_t currentBuildTime();

// Makes the whole file image of `encoded` (consumed, as encodeGazetRecords
// left it: the area keeps the header's room in front) in memory: the header,
// the record area, the span and detail indexes, the payload packed when
// `useLzma` is set and packing gains, and the CRC-32 seal. False when the
// record area is too large for its 24-bit offsets.
bool assembleGazetImage(EncodedGazet& encoded, uint32_t recordCount, uint32_t buildTime,
                        bool useLzma, const PackWatch& watch, HugePageBytes* image);

// assembleGazetImage, then the file. Consumes `encoded`. Unless written, an
// existing file keeps its content.
WriteOutcome writeGazetFile(EncodedGazet& encoded, uint32_t recordCount, uint32_t buildTime,
                            const GazetOutputSettings& settings, const PackWatch& watch = {});

}  // namespace gazet
