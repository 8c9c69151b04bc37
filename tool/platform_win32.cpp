// The tool's Win32 services: GetTickCount, and the lookup library carried
// as resource 200/192.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "tool/platform.h"

namespace gazet {
namespace {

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

}  // namespace gazet

// An exception that nobody catches ends the program as abort() does, after
// one line on standard error. The C++ runtime's own handler names the
// exception's type, and so links its whole demangler into the program.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
  static const char kLine[] = "terminate called after an exception that nobody caught\n";
  std::fwrite(kLine, 1, sizeof kLine - 1, stderr);
  std::abort();
}
}  // namespace __gnu_cxx
