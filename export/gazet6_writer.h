// Turns the IPv6 model into gazet6.dat: finds the spans, encodes the span
// and detail records, lays out the indexes, packs the payload with LZMA
// when asked, seals the file with its CRC-32 and writes it. Prints nothing:
// the outcome says what happened, for the tool to tell.
#pragma once

#include <cstdint>
#include <string>

#include "common/coding.h"
#include "gazetfmt/lzma_codec.h"
#include "source/model6.h"

namespace gazet {

struct Gazet6Settings {
  std::string outputPath;
  bool useLzma = false;
  uint32_t buildTime = 0;  // packBuildTime of the local time of writing
};

enum class Gazet6Status {
  kWritten,
  kTooLarge,      // the plain image would pass its 32-bit offsets
  kCannotCreate,  // the output file could not be created
  kCannotWrite,   // writing, flushing or renaming it failed part way
};

struct Gazet6Outcome {
  Gazet6Status status = Gazet6Status::kWritten;
  // With useLzma: the packer's code. Anything but kPackOk leaves the file
  // plain, as does a packed block that gains nothing (packed false).
  PackCode packCode = kPackOk;
  bool packed = false;
  uint64_t plainSize = 0;  // bytes of the plain image
  uint64_t fileSize = 0;   // bytes of the file as written (packed or plain)
  int error = 0;           // errno of a failed output step
};

// The whole file in memory: records, indexes, the payload packed when
// `useLzma` is set and packing gains, the seal. kTooLarge leaves `image`
// empty. Fills the packing and size fields of `outcome`.
Gazet6Status assembleGazet6Image(const Model6& model, bool useLzma, uint32_t buildTime,
                                 const PackProgress& progress, Bytes* image, Gazet6Outcome* outcome);

// assembleGazet6Image, then the file at settings.outputPath, replaced whole
// (common/file_output.h): a failed run leaves an existing file as it was.
Gazet6Outcome writeGazet6File(const Model6& model, const Gazet6Settings& settings,
                              const PackProgress& progress = nullptr);

}  // namespace gazet
