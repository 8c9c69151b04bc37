// Assembles gazet.dat from the encoded record area: header, record area,
// span index and detail index; packs the payload with LZMA when asked to,
// seals the file with its CRC-32, writes it and prints the size report.
#pragma once

#include <cstdint>
#include <string>

#include "common/coding.h"
#include "export/encoded_gazet.h"
#include "export/writer_result.h"

namespace gazet {

struct GazetOutputSettings {
  std::string outputPath;
  bool useLzma = false;
  uint32_t inputSize = 0;  // bytes of the QQwry file, for the size report
};

// How the packing shows itself: the fixed lines, or on a terminal the same
// first line redrawn in place with the share packed so far.
enum class PackDisplay { kLines, kInPlace };
PackDisplay packDisplayForStdout();

// The current local time in the header's packing.
uint32_t currentBuildTime();

// Makes the whole file image of `encoded` (consumed, as encodeGazetRecords
// left it: the area keeps the header's room in front) in memory: the header,
// the record area, the span and detail indexes, the payload packed when
// `useLzma` is set and packing gains (printing the packing lines), and the
// CRC-32 seal. False, after saying so, when the record area is too large
// for its 24-bit offsets.
bool assembleGazetImage(EncodedGazet& encoded, uint32_t recordCount, uint32_t buildTime,
                        bool useLzma, PackDisplay display, HugePageBytes* image);

// assembleGazetImage, then the file and the size report. Consumes
// `encoded`. written is false when the area is too large or the
// file could not be written; an existing file then keeps its content.
WriteOutcome writeGazetFile(EncodedGazet& encoded, uint32_t recordCount, uint32_t buildTime,
                            const GazetOutputSettings& settings, PackDisplay display);

// "qqwry: N字节  gazet: M字节  压缩率: r%"
void printSizeReport(uint64_t inputSize, uint64_t imageSize);

}  // namespace gazet
