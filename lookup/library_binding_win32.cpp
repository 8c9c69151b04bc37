// The binding of a Windows host: rarudideza.dll loaded by name with
// LoadLibraryA (the system looks beside the executable first) and each
// function asked for with GetProcAddress, as third-party hosts do.
#include <windows.h>

#include <cstdio>

#include "lookup/library_binding.h"

namespace gazet {
namespace {

constexpr char kLibraryName[] = "rarudideza.dll";

// Stores the address of `name` in `*slot`; false, with a line, when it is missing.
template <typename Function>
bool bindFunction(HMODULE dll, const char* name, Function* slot) {
  FARPROC found = GetProcAddress(dll, name);
  if (found == nullptr) {
    std::fprintf(stderr, "%s: %s not found\n", kLibraryName, name);
    return false;
  }
  *slot = reinterpret_cast<Function>(reinterpret_cast<void*>(found));
  return true;
}

}  // namespace

bool bindLibrary(LibraryBinding* out) {
  // Kept loaded for the rest of the process.
  HMODULE dll = LoadLibraryA(kLibraryName);
  if (dll == nullptr) {
    std::fprintf(stderr, "%s: cannot be loaded (error %lu)\n", kLibraryName, GetLastError());
    return false;
  }
  return bindFunction(dll, "gazet_open", &out->open) && bindFunction(dll, "gazet_close", &out->close) &&
         bindFunction(dll, "gazet_lookup", &out->lookup) &&
         bindFunction(dll, "gazet_lookup_many", &out->lookupMany) &&
         bindFunction(dll, "gazet_get_info", &out->getInfo) &&
         bindFunction(dll, "gazet_status_text", &out->statusText) &&
         bindFunction(dll, "gazet_status_text_gbk", &out->statusTextGbk) &&
         bindFunction(dll, "gazet_version", &out->version) &&
         bindFunction(dll, "gazet_families", &out->families) &&
         bindFunction(dll, "gazet_lookup6", &out->lookup6) &&
         bindFunction(dll, "gazet_lookup6_many", &out->lookup6Many) &&
         bindFunction(dll, "gazet_get_info6", &out->getInfo6) &&
         bindFunction(dll, "gazet_combine", &out->combine) &&
         bindFunction(dll, "GetAddressInt", &out->getAddressInt) &&
         bindFunction(dll, "ReloadFrom", &out->reloadFrom);
}

}  // namespace gazet
