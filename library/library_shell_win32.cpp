// The shell of rarudideza.dll: the load at process attach, the release at
// process detach and the load failures as message boxes.
#include <windows.h>

#include <string>

#include "common/console.h"
#include "library/library_shell.h"
#include "library/load_report.h"

namespace gazet {
namespace {

// A program text as the ANSI functions take it: GBK bytes.
std::string gbkText(const std::string& utf8) {
  std::string gbk;
  return utf8ToGbk(utf8, &gbk) ? gbk : utf8;
}

}  // namespace

void reportLoadFailure(LoadStatus status, const std::string& path) {
  LoadMessage message = loadMessageFor(status, path);
  std::string text = message.textIsPath ? message.text : gbkText(message.text);
  std::string caption = gbkText(message.caption);
  // No owner, style 0: an OK button and no icon; no caption gives the system's.
  MessageBoxA(nullptr, text.c_str(), message.caption.empty() ? nullptr : caption.c_str(), 0);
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
