/*
 * Turns a finished reading into one output file, its messages and an exit status. refuseOutput
 * needs nothing but the two paths, so it can run before the reading, and the two wants functions
 * tell which extra data the output takes. writeConversion then follows the first flag that is set;
 * a failed write is reported and ends in kExitFailed before a size summary is printed. The library
 * output needs no input and has its own function.
 */
#include "tool/outputs.h"

#include "common/console.h"
#include "common/executable_folder.h"
#include "common/file_identity.h"
#include "common/file_output.h"
#include "common/terminal.h"
#include "export/gazet_builder.h"
#include "export/gbwry_writer.h"
#include "export/library_file_writer.h"
#include "export/text_listing.h"
#include "tool/driver.h"
#include "tool/ipv6_outputs.h"
#include "tool/mmdb_export.h"
#include "tool/platform.h"

namespace gazet {

bool refuseOutput(const RunSettings& settings) {
  // Windows opens such a name as a device (a serial port, a printer), where
  // the write could hang: it is asked nothing.
  if (isReservedDeviceName(settings.outputPath)) {
    ConsoleLine().raw(settings.outputPath).text("是设备名,未生成文件").end();
    return true;
  }
  // Replacing the input by its own conversion would lose the database.
  if (!sameFile(settings.inputPath, settings.outputPath)) return false;
  ConsoleLine().raw(settings.outputPath).text("是输入文件本身,未生成文件").end();
  return true;
}

bool wantsModel6(const RunSettings& settings) { return settings.writeMmdb || settings.ipv6; }
bool wantsDetails(const RunSettings& settings) { return settings.writeMmdb; }

int writeConversion(const RunSettings& settings, ConvertedInput& converted, bool* printTiming) {
  const std::string& path = settings.outputPath;
  Model& model = converted.model;
  const InputSummary& input = converted.summary;
  // The packing display redraws its line on a terminal, so the test must be of the stream the
  // messages go to, not simply of standard output.
  bool terminal = consoleStream() == ConsoleStream::kStandardError ? standardErrorIsTerminal()
                                                                   : standardOutputIsTerminal();
  // Must come before the flag tests below: -6 leaves writeGazet or writeText set, and their
  // branches would write the IPv4 model.
  if (settings.ipv6) return writeIpv6Conversion(settings, converted.model6, input, packingDisplay(terminal));
  if (settings.writeGazet) {
    PackWatch watch = packingDisplay(terminal);
    WriteOutcome outcome = buildGazetFile(model, {path, settings.useLzma}, watch);
    if (!reportWrite(outcome, kCannotOpenText)) return kExitFailed;
    printSizeSummary(input, "gazet", outcome.size);
  } else if (settings.writeGbwry) {
    printGbwryThanks();
    WriteOutcome outcome = writeGbwryFile(model, path);
    // A refusal for too many texts also drops the timing line, unlike a file that cannot be
    // created.
    if (outcome.status == WriteStatus::kTooManyTexts) *printTiming = false;
    if (!reportWrite(outcome, kCannotProduceText)) return kExitFailed;
    // The file is already written and stays; the warning does not change the exit status.
    if (outcome.size > kGbwryReaderLimit) printGbwryTooLargeWarning();
    printSizeSummary(input, "gbwry", outcome.size);
  } else if (settings.writeMmdb) {
    // An ipdb input adds its IPv6 ranges and place fields to the export.
    const bool ipdb = !converted.model6.ranges.records.empty();
    MmdbInput mmdb{&model, ipdb ? &converted.model6 : nullptr, ipdb ? &converted.details : nullptr};
    if (!writeMmdbExport(mmdb, path, input, printTiming)) return kExitFailed;
  } else {
    if (!reportWrite(writeTextListing(model, path), kCannotProduceText)) return kExitFailed;
  }
  return kExitOk;
}

int writeOwnLibrary() {
  std::string folder;
  if (!executableFolder(&folder)) {
    printLine("无法取得当前路径.");
    return kExitFailed;
  }
  // Joined without a separator, so executableFolder has to give the folder with its trailing one.
  WriteOutcome outcome = writeLibraryFile(ownLibraryImage(), folder + kOwnLibraryFileName);
  return reportLibraryWrite(outcome, kOwnLibraryFileName) ? kExitOk : kExitFailed;
}

}  // namespace gazet
