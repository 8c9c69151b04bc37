// gazet-lookup: a command-line host of librarudideza. Opens gazet.dat (and
// gazet6.dat for IPv6 addresses) as handles and looks addresses up in
// batches, prints what the handles hold, or checks a whole database
// against the library. It reaches the library only through its binding.
#include <cstdio>
#include <string>

#include "common/console.h"
#include "common/executable_folder.h"
#include "common/gazet_version.h"
#include "lookup/answer_writer.h"
#include "lookup/data_files.h"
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

// The IPv6 data that --info and --verify would use is not there: true when
// that is an error (a default gazet6.dat that exists and does not load),
// false when the file is simply missing.
bool ipv6Unusable(const DataFiles& data) { return !data.loaded6 && !data.missing6; }

int verify(DataFiles* data, const LookupOptions& options) {
  // The classic exports load the same file; they print their own message.
  if (!data->lib->reloadFrom(data->path.c_str())) return kExitDataNotLoaded;
  CheckCounts counts;
  std::string discard = options.hasDiscard ? discardTextFromArgument(options.discardText) : "";
  bool read = checkAgainstSource(data, options.verifyPath, discard, &counts);
  if (!outputWritten()) return writeFailed();
  if (!read || (counts.hasIpv6 && ipv6Unusable(*data))) return kExitDataNotLoaded;
  return counts.failed == 0 && counts.failed6 == 0 ? kExitAnswered : kExitMismatch;
}

// --info: the IPv4 file, and the IPv6 file when there is one.
int info(DataFiles* data, const LookupOptions& options) {
  const LibraryBinding& lib = *data->lib;
  AnswerWriter out(stdout, options.output);
  gazet_info info4, info6;
  // Joining the files replaces the handle: its texts are asked for after.
  const bool has6 = needIpv6(data) && lib.getInfo6(data->db, &info6) == GAZET_OK;
  lib.getInfo(data->db, &info4);
  if (!has6 && ipv6Unusable(*data)) tellIpv6Failure(data);
  out.writeInfo(info4, has6 ? &info6 : nullptr);
  if (!out.flush()) return writeFailed();
  return has6 || !ipv6Unusable(*data) ? kExitAnswered : kExitDataNotLoaded;
}

int writeText(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  return outputWritten() ? kExitAnswered : writeFailed();
}

// The work of a run on the open data.
int useData(DataFiles* data, const LookupOptions& options) {
  if (!options.verifyPath.empty()) return verify(data, options);
  if (options.info) return info(data, options);
  AnswerWriter out(stdout, options.output);
  InputLookup lookup{data, &out, options.integers};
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
  const bool named6 = !options.data6Path.empty();
  DataFiles data;
  if (!openDataFiles(lib, path, named6 ? options.data6Path : defaultData6Path(path), named6, &data)) {
    return kExitDataNotLoaded;
  }
  int exit = useData(&data, options);
  closeDataFiles(&data);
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
