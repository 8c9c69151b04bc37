#include "tool/driver.h"

#include "common/console.h"
#include "common/file_identity.h"
#include "common/gazet_version.h"
#include "source/source_reader.h"
#include "tool/ipv6_outputs.h"
#include "tool/options.h"
#include "tool/outputs.h"
#include "tool/platform.h"
#include "tool/source_messages.h"

namespace gazet {
namespace {

constexpr const char* kBanner = "gazet " GAZET_VERSION_TEXT;

// What a run reads its input into.
struct RunModels {
  Model model;
  Model6 model6;
  PlaceDetails details;
};

// Loads and walks the input into `models` (the IPv6 ranges and place fields
// only where the run's output takes them), printing the reader's lines; a
// -6 run counts its IPv6 ranges, and prints nothing for an input that has
// none, which it refuses.
SourceOutcome readInput(const RunSettings& settings, SourceImage* image, RunModels& models) {
  SourceOutcome outcome = loadSource(settings.inputPath, image);
  if (outcome.ok()) {
    SourceRequest request{settings.discardText, wantsModel6(settings) ? &models.model6 : nullptr,
                          wantsDetails(settings) ? &models.details : nullptr};
    outcome = readSource(*image, settings.inputPath, request, &models.model);
  }
  if (settings.ipv6 && outcome.ok()) {
    if (!hasIpv6Ranges(models.model6)) return outcome;
    outcome.validCount = models.model6.ranges.validCount;
  }
  printSourceOutcome(outcome, settings.discardText);
  return outcome;
}

// Loads and walks the input into `models`, then hands it to the writer the
// settings select.
int convert(const RunSettings& settings, RunModels& models, bool* printTiming) {
  if (refuseOutput(settings)) {
    *printTiming = false;
    return kExitFailed;
  }
  SourceImage image;
  const SourceOutcome source = readInput(settings, &image, models);
  if (source.ok() && settings.ipv6 && !hasIpv6Ranges(models.model6)) {
    printNoIpv6Data(settings.inputPath);
    *printTiming = false;
    return kExitFailed;
  }
  if (source.status == SourceStatus::kNoMemory) return kExitFailed;
  if (!source.ok()) return kExitBadInput;
  ConvertedInput converted{models.model, models.model6, models.details,
                           {sourceFormatName(source.format), image.size}};
  return writeConversion(settings, converted, printTiming);
}

// Fresh models for a run, left to process exit: freeing their tables costs
// a conversion milliseconds that the exit spends anyway. Held here, so that
// leak checkers see them in use; a later run in the same process (tests)
// frees the ones before.
RunModels& freshModels() {
  static RunModels* held = nullptr;
  delete held;
  held = new RunModels;
  return *held;
}

}  // namespace

std::string timingLine(uint32_t start, uint32_t now) {
  uint32_t elapsed = now - start;  // unsigned: one wrap of the counter is harmless
  return consoleText("转换消耗") + formatGeneral(float(elapsed) * 0.001f) + consoleText("秒");
}

int runGazet(int argc, const char* const* argv) {
  // An output that goes to standard output has it to itself.
  if (isStandardOutput(requestedOutputPath(argc, argv))) setConsoleStream(ConsoleStream::kStandardError);
  printLine(kBanner);
  RunSettings settings;
  if (!parseOptions(argc, argv, &settings)) return kExitFailed;
  uint32_t start = tickMilliseconds();
  int status = kExitOk;
  RunModels& models = freshModels();
  if (settings.writeGazet || settings.writeGbwry || settings.writeText || settings.writeMmdb) {
    status = convert(settings, models, &settings.printTiming);
    if (status == kExitBadInput) return status;
  } else if (settings.writeLibrary) {
    settings.printTiming = false;
    status = writeOwnLibrary();
  }
  if (settings.printTiming) ConsoleLine().raw(timingLine(start, tickMilliseconds())).end();
  return status;
}

}  // namespace gazet
