// The binding on Windows: rarudideza.dll is loaded when gazet-lookup starts
// and asked for each function by name, so that a missing or older DLL is a
// clear message instead of a loader's refusal.
#include <windows.h>

#include <cstdio>
#include <string>

#include "common/console.h"
#include "lookup/library_binding.h"

namespace gazet {
namespace {

void complain(const std::string& line) {
  std::string text = line + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

template <typename F>
bool find(HMODULE dll, const char* name, F* out) {
  FARPROC proc = GetProcAddress(dll, name);
  *out = reinterpret_cast<F>(reinterpret_cast<void (*)()>(proc));
  if (proc == nullptr) complain(consoleText("rarudideza.dll 缺少函数 ") + name);
  return proc != nullptr;
}

}  // namespace

bool bindLibrary(LibraryBinding* out) {
  HMODULE dll = LoadLibraryA("rarudideza.dll");
  if (dll == nullptr) {
    complain(consoleText("无法装载rarudideza.dll, 错误代码 ") + std::to_string(GetLastError()));
    return false;
  }
  return find(dll, "gazet_open", &out->open) && find(dll, "gazet_close", &out->close) &&
         find(dll, "gazet_lookup", &out->lookup) && find(dll, "gazet_lookup_many", &out->lookupMany) &&
         find(dll, "gazet_get_info", &out->getInfo) && find(dll, "gazet_status_text", &out->statusText) &&
         find(dll, "gazet_status_text_gbk", &out->statusTextGbk) &&
         find(dll, "gazet_version", &out->version) && find(dll, "GetAddressInt", &out->getAddressInt) &&
         find(dll, "ReloadFrom", &out->reloadFrom);
}

}  // namespace gazet
