// The shell of rarudideza.dll: the load at process attach, the release at
// process detach and the load failures as message boxes.
#include <windows.h>

#include "library/library_shell.h"
#include "library/load_report.h"

namespace gazet {

void reportLoadFailure(LoadStatus status, const char* path) {
  // The ANSI functions take GBK bytes here.
  const LoadMessage message = loadMessageFor(status, path, true);
  // No owner, style 0: an OK button and no icon; no caption gives the system's.
  MessageBoxA(nullptr, message.text, message.caption, 0);
}

// Windows hosts expect the data right after LoadLibrary: DllMain loads it.
void loadOnFirstUse() {}

}  // namespace gazet

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      // Whatever the load comes to, the library stays loaded: the queries
      // then give the not-loaded answers.
      gazet::reloadDefault();
      break;
    case DLL_PROCESS_DETACH:
      gazet::releaseLibraryData();
      break;
    default:
      break;
  }
  return TRUE;
}
