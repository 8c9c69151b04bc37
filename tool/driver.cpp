#include "tool/driver.h"

#include "common/console.h"
#include "common/file_identity.h"
#include "common/gazet_version.h"
#include "export/gazet_builder.h"
#include "export/gbwry_writer.h"
#include "export/text_listing.h"
#include "source/source_reader.h"
#include "tool/mmdb_export.h"
#include "tool/options.h"
#include "tool/platform.h"

namespace gazet {
namespace {

constexpr const char* kBanner = "gazet " GAZET_VERSION_TEXT;

// Loads and walks the input into `model`, then hands it to the writer the
// settings select.
int convert(const RunSettings& settings, Model& model, bool* printTiming) {
  // Replacing the input by its own conversion would lose the database.
  if (sameFile(settings.inputPath, settings.outputPath)) {
    ConsoleLine().raw(settings.outputPath).text("是输入文件本身,未生成文件").end();
    *printTiming = false;
    return kExitFailed;
  }
  SourceImage image;
  if (!loadSource(settings.inputPath, &image)) return kExitBadInput;
  if (!readSource(image, settings.inputPath, settings.discardText, &model)) return kExitBadInput;
  WriteOutcome outcome;
  if (settings.writeGazet) {
    outcome = buildGazetFile(model, {settings.outputPath, settings.useLzma, image.size});
  } else if (settings.writeGbwry) {
    outcome = writeGbwryFile(model, settings.outputPath, image.size);
  } else if (settings.writeMmdb) {
    // An ipdb input adds its IPv6 model and place details to the input.
    outcome = writeMmdbExport(MmdbInput{&model}, settings.outputPath, image.size);
  } else {
    outcome = writeTextListing(model, settings.outputPath);
  }
  if (!outcome.printTiming) *printTiming = false;
  return outcome.written ? kExitOk : kExitFailed;
}

// A fresh model for a run, left to process exit: freeing its tables costs a
// conversion milliseconds that the exit spends anyway. Held here, so that
// leak checkers see it in use; a later run in the same process (tests)
// frees the one before.
Model& freshModel() {
  static Model* held = nullptr;
  delete held;
  held = new Model;
  return *held;
}

}  // namespace

std::string timingLine(uint32_t start, uint32_t now) {
  uint32_t elapsed = now - start;  // unsigned: one wrap of the counter is harmless
  return consoleText("转换消耗") + formatGeneral(float(elapsed) * 0.001f) + consoleText("秒");
}

int runGazet(int argc, const char* const* argv) {
  printLine(kBanner);
  RunSettings settings;
  if (!parseOptions(argc, argv, &settings)) return kExitFailed;
  uint32_t start = tickMilliseconds();
  int status = kExitOk;
  Model& model = freshModel();
  if (settings.writeGazet || settings.writeGbwry || settings.writeText || settings.writeMmdb) {
    status = convert(settings, model, &settings.printTiming);
    if (status == kExitBadInput) return status;
  } else if (settings.writeLibrary) {
    settings.printTiming = false;
    WriteOutcome outcome = writeOwnLibrary();
    if (!outcome.written) status = kExitFailed;
  }
  if (settings.printTiming) ConsoleLine().raw(timingLine(start, tickMilliseconds())).end();
  return status;
}

}  // namespace gazet
