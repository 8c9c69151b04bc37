// The shell of librarudideza.so: the load of first use, the load-failure
// line on standard error and the release at unload.
#include <langinfo.h>

#include <cstdio>
#include <string>

#include "common/console.h"
#include "library/library_shell.h"
#include "library/load_report.h"

namespace gazet {
namespace {

bool gbkConsole() {
  // The host's current locale; the library never sets one itself.
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && isGbkCodeset(codeset);
}

// The library's unload: release the data.
__attribute__((destructor)) void unloadLibrary() { releaseLibraryData(); }

}  // namespace

void reportLoadFailure(LoadStatus status, const std::string& path) {
  std::string line = messageLine(loadMessageFor(status, path, gbkConsole())) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// A shared object should not read files while it is being loaded, and Linux
// sends no process attach: the first query loads instead.
void loadOnFirstUse() {
  if (!libraryLoadTried()) reloadDefault();
}

}  // namespace gazet
