// The tool's Win32 services: GetTickCount, GetModuleFileNameA, and the
// lookup library carried as resource 200/192.
#include <windows.h>

#include "tool/platform.h"

namespace gazet {
namespace {

// The executable's path is asked for into this many bytes.
constexpr DWORD kModulePathSize = 2028;
// The library image: resource type 200, name 192 (language 2052).
constexpr WORD kLibraryResourceType = 200;
constexpr WORD kLibraryResourceName = 192;

}  // namespace

uint32_t tickMilliseconds() { return GetTickCount(); }

const char kOwnLibraryFileName[] = "rarudideza.dll";

ByteSpan ownLibraryImage() {
  HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(kLibraryResourceName),
                              MAKEINTRESOURCEA(kLibraryResourceType));
  if (found == nullptr) return ByteSpan();
  HGLOBAL loaded = LoadResource(nullptr, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) return ByteSpan();
  return ByteSpan(static_cast<const uint8_t*>(bytes), SizeofResource(nullptr, found));
}

bool ownLibraryPath(std::string* path) {
  char exe[kModulePathSize] = {};
  DWORD n = GetModuleFileNameA(nullptr, exe, kModulePathSize);
  // A path that filled the buffer was cut short.
  if (n == 0 || n >= kModulePathSize) return false;
  std::string full(exe, n);
  // The executable's folder, up to and including its last backslash.
  *path = full.substr(0, full.rfind('\\') + 1) + kOwnLibraryFileName;
  return true;
}

}  // namespace gazet
