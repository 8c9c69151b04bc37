/*
 * Writes IPv6 ranges as a text listing or as a gazet6 data file and turns the result into console
 * lines and an exit status. The listing needs only reportWrite; the data file also goes through
 * the packing callbacks, a translation into the common outcome type and a size summary.
 */
#include "tool/ipv6_outputs.h"

#include "common/console.h"
#include "export/gazet6_writer.h"
#include "export/text_listing.h"
#include "tool/driver.h"

namespace gazet {
namespace {

// What the tool says of a gazet6.dat outcome, as of any other writer's.
WriteOutcome writeOutcomeOf(const Gazet6Outcome& o, const std::string& path) {
  switch (o.status) {
    case Gazet6Status::kCannotCreate:
      return {WriteStatus::kCannotCreate, path, o.error, 0};
    case Gazet6Status::kCannotWrite:
      return {WriteStatus::kCannotWrite, path, o.error, 0};
    case Gazet6Status::kWritten:
    // The caller returns on kTooLarge before it translates, so this case only completes the
    // switch; without that earlier return it would be reported as written.
    case Gazet6Status::kTooLarge:
      break;
  }
  return {WriteStatus::kWritten, path, 0, o.fileSize};
}

int writeGazet6(const RunSettings& settings, const Model6& model6, const InputSummary& input,
                const PackWatch& watch) {
  const std::string& path = settings.outputPath;
  // The records are laid out before packing starts, in a moment beside it.
  if (settings.useLzma && watch.started) watch.started();
  const Gazet6Outcome outcome =
      writeGazet6File(model6, {path, settings.useLzma, currentBuildTime()}, watch.advanced);
  if (outcome.status == Gazet6Status::kTooLarge) {
    printLine("数据达到4294967296字节,超出gazet6.dat的32位偏移,未生成文件");
    return kExitFailed;
  }
  // This also runs when the file could not be created or written, so the packing line is ended
  // before reportWrite prints the failure.
  if (settings.useLzma && watch.finished) {
    watch.finished(PackOutcome{outcome.packCode, outcome.packed, outcome.plainSize, outcome.fileSize});
  }
  if (!reportWrite(writeOutcomeOf(outcome, path), kCannotOpenText)) return kExitFailed;
  printSizeSummary(input, "gazet6", outcome.fileSize);
  return kExitOk;
}

}  // namespace

void printNoIpv6Data(const std::string& inputPath) {
  ConsoleLine().raw(inputPath).text("中没有IPv6数据,未生成文件").end();
}

int writeIpv6Conversion(const RunSettings& settings, const Model6& model6, const InputSummary& input,
                        const PackWatch& watch) {
  // The listing comes first, so useLzma and watch play no part in it.
  if (settings.writeText) {
    return reportWrite(writeTextListing6(model6, settings.outputPath), kCannotProduceText) ? kExitOk
                                                                                          : kExitFailed;
  }
  return writeGazet6(settings, model6, input, watch);
}

}  // namespace gazet
