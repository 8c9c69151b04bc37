// The shell of rarudideza.dll: the load at process attach, the release at
// process detach, the host's folder from GetModuleFileNameA and the load
// failures as message boxes.
#include <windows.h>

#include <string>

#include "common/console.h"
#include "library/library_shell.h"
#include "library/load_report.h"

namespace gazet {
namespace {

constexpr char kDataFileName[] = "gazet.dat";
// The path of the host into 2048 bytes, at most 2038 of them, so that the
// file name and its terminator always fit after the folder.
constexpr DWORD kPathBufferSize = 2048;
constexpr DWORD kPathLimit = 2038;

// A program text as the ANSI functions take it: GBK bytes.
std::string gbkText(const std::string& utf8) {
  std::string gbk;
  return utf8ToGbk(utf8, &gbk) ? gbk : utf8;
}

}  // namespace

bool defaultDataPath(std::string* path) {
  char exe[kPathBufferSize] = {};
  DWORD n = GetModuleFileNameA(nullptr, exe, kPathLimit);
  if (n == 0 || n >= kPathLimit) return false;
  std::string full(exe, n);
  // The folder up to its last backslash; a path without one is taken as a
  // folder of its own, as the system does.
  size_t separator = full.find_last_of('\\');
  *path = (separator == std::string::npos ? std::string() : full.substr(0, separator + 1)) + kDataFileName;
  return true;
}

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
