// The shell of librarudideza.so: the load of first use, the load-failure
// line on standard error and the release at unload.
#include <langinfo.h>

#include <cstdio>

#include "common/console_codeset.h"
#include "library/library_shell.h"
#include "library/load_report.h"
#include "library/owned_bytes.h"

namespace gazet {
namespace {

bool gbkConsole() {
  // The host's current locale; the library never sets one itself.
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && isGbkCodeset(codeset);
}

// The library's unload: release the data.
__attribute__((destructor)) void unloadLibrary() { releaseLibraryData(); }

// Room for the line of any short path without a block of the heap.
constexpr size_t kLineRoom = 512;

}  // namespace

void reportLoadFailure(LoadStatus status, const char* path) {
  const LoadMessage message = loadMessageFor(status, path, gbkConsole());
  // The line goes out in one write, so that lines of other threads do not
  // cut into it.
  char room[kLineRoom];
  const size_t length = formatMessageLine(message, room, sizeof room);
  OwnedBytes block;
  const char* line = room;
  if (length >= sizeof room) {
    if (!block.allocate(length + 1)) {
      // No memory for the line: its pieces, one after another.
      if (message.caption != nullptr) std::fprintf(stderr, "%s: ", message.caption);
      std::fprintf(stderr, "%s\n", message.text);
      std::fflush(stderr);
      return;
    }
    formatMessageLine(message, reinterpret_cast<char*>(block.data.get()), length + 1);
    line = reinterpret_cast<const char*>(block.data.get());
  }
  std::fwrite(line, 1, length, stderr);
  std::fflush(stderr);
}

// A shared object should not read files while it is being loaded, and Linux
// sends no process attach: the first query loads instead.
void loadOnFirstUse() {
  if (!libraryLoadTried()) reloadDefault();
}

}  // namespace gazet
