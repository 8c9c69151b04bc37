// gazet-lookup: a command-line host of librarudideza. Opens gazet.dat as a
// handle and looks addresses up in batches, prints what a handle holds, or
// checks a whole QQwry database against the library. It reaches the library
// only through its binding.
#include <cstdio>
#include <string>

#include "common/console.h"
#include "common/executable_folder.h"
#include "common/gazet_version.h"
#include "lookup/answer_writer.h"
#include "lookup/error_line.h"
#include "lookup/exit_status.h"
#include "lookup/input_lookup.h"
#include "lookup/library_binding.h"
#include "lookup/lookup_options.h"
#include "lookup/source_check.h"

namespace gazet {
namespace {

// Standard output after everything is written: false after any failed write.
bool outputWritten() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

int verify(const LibraryBinding& lib, const gazet_db* db, const std::string& dataPath,
           const LookupOptions& options) {
  // The classic exports load the same file; they print their own message.
  if (!lib.reloadFrom(dataPath.c_str())) return kExitDataNotLoaded;
  CheckCounts counts;
  std::string discard = options.hasDiscard ? discardTextFromArgument(options.discardText) : "";
  bool read = checkAgainstSource(lib, db, options.verifyPath, discard, &counts);
  if (!outputWritten()) return writeFailed();
  if (!read) return kExitDataNotLoaded;
  return counts.failed == 0 ? kExitAnswered : kExitMismatch;
}

int writeText(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  return outputWritten() ? kExitAnswered : writeFailed();
}

// The work of a run on an open handle.
int useHandle(const LibraryBinding& lib, const gazet_db* db, const std::string& path,
              const LookupOptions& options) {
  if (!options.verifyPath.empty()) return verify(lib, db, path, options);
  AnswerWriter out(stdout, options.output);
  if (options.info) {
    gazet_info info;
    lib.getInfo(db, &info);
    out.writeInfo(info);
    return out.flush() ? kExitAnswered : writeFailed();
  }
  InputLookup lookup{&lib, db, &out, options.integers};
  return options.addresses.empty() ? lookUpStandardInput(lookup) : lookUpArguments(lookup, options.addresses);
}

int run(const LookupOptions& options) {
  LibraryBinding lib;
  if (!bindLibrary(&lib)) return kExitDataNotLoaded;
  std::string defaultPath;
  if (executableFolder(&defaultPath)) defaultPath += "gazet.dat";
  else defaultPath.clear();
  if (options.help) return writeText(usageText(defaultPath));
  if (options.version) {
    return writeText(std::string("gazet-lookup " GAZET_VERSION_TEXT " (librarudideza ") + lib.version() + ")\n");
  }
  const std::string& path = options.dataPath.empty() ? defaultPath : options.dataPath;
  if (path.empty()) {
    printError(consoleText("找不到本程序所在的目录, 请用 --data 指定gazet.dat"));
    return kExitDataNotLoaded;
  }
  gazet_db* db = nullptr;
  int status = lib.open(path.c_str(), &db);
  if (status != GAZET_OK) {
    const char* reason = consoleCharset() == ConsoleCharset::kGbk ? lib.statusTextGbk(status)
                                                                   : lib.statusText(status);
    printError(consoleText("未能装载 ") + path + ": " + reason);
    return kExitDataNotLoaded;
  }
  int exit = useHandle(lib, db, path, options);
  lib.close(db);
  return exit;
}

}  // namespace
}  // namespace gazet

int main(int argc, char** argv) {
  gazet::initConsole();
  gazet::LookupOptions options;
  if (!gazet::parseLookupOptions(argc, argv, &options)) return gazet::kExitBadCommandLine;
  return gazet::run(options);
}
