// gazet -6: the outputs of an ipdb input's IPv6 ranges (gazet6.dat, plain or
// packed, and the IPv6 listing) and their lines.
#pragma once

#include <string>

#include "export/gazet_writer.h"
#include "source/model6.h"
#include "tool/messages.h"
#include "tool/run_settings.h"

namespace gazet {

// Whether the input gave IPv6 ranges at all: a QQwry file never does, nor
// an ipdb file without IPv6 data.
inline bool hasIpv6Ranges(const Model6& model6) { return model6.ranges.validCount != 0; }

// "<input>中没有IPv6数据,未生成文件"
void printNoIpv6Data(const std::string& inputPath);

// Writes gazet6.dat (packed with settings.useLzma, the packing told through
// `watch`) or, with settings.writeText, the IPv6 listing of `model6` to
// settings.outputPath, with its lines and the size summary naming `input`.
// The exit status of the run.
int writeIpv6Conversion(const RunSettings& settings, const Model6& model6, const InputSummary& input,
                        const PackWatch& watch);

}  // namespace gazet
