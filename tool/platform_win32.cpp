// The tool's Win32 services: GetTickCount, GetModuleFileNameA, and the
// lookup library carried as resource 200/192 written next to the executable.
#include <windows.h>

#include "common/console.h"
#include "common/file_output.h"
#include "tool/platform.h"

namespace gazet {
namespace {

// The executable's path is asked for into this many bytes.
constexpr DWORD kModulePathSize = 2028;
// The library image: resource type 200, name 192 (language 2052).
constexpr WORD kLibraryResourceType = 200;
constexpr WORD kLibraryResourceName = 192;

// The image bytes inside this executable; empty when the build left it out.
ByteSpan libraryImage() {
  HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(kLibraryResourceName),
                              MAKEINTRESOURCEA(kLibraryResourceType));
  if (found == nullptr) return ByteSpan();
  HGLOBAL loaded = LoadResource(nullptr, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) return ByteSpan();
  return ByteSpan(static_cast<const uint8_t*>(bytes), SizeofResource(nullptr, found));
}

// A host that has the library loaded keeps it from being replaced: the
// system then refuses the move over it.
bool fileInUse(const OutputResult& result) {
  return result.error == ERROR_ACCESS_DENIED || result.error == ERROR_SHARING_VIOLATION ||
         result.error == ERROR_USER_MAPPED_FILE || result.error == ERROR_LOCK_VIOLATION;
}

}  // namespace

uint32_t tickMilliseconds() { return GetTickCount(); }

std::string executablePath() {
  char path[kModulePathSize] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, kModulePathSize);
  // A path that filled the buffer was cut short.
  if (n == 0 || n >= kModulePathSize) return std::string();
  return std::string(path, n);
}

const char kOwnLibraryFileName[] = "rarudideza.dll";

WriteOutcome writeOwnLibrary() {
  // No timing line in this mode, whatever happens.
  WriteOutcome outcome{false, false};
  std::string exe = executablePath();
  if (exe.empty()) {
    printLine("无法取得当前路径.");
    return outcome;
  }
  ByteSpan image = libraryImage();
  if (image.empty()) {
    printLine("本程序中没有rarudideza.dll");
    return outcome;
  }
  // The executable's folder, up to and including its last backslash.
  std::string path = exe.substr(0, exe.rfind('\\') + 1) + kOwnLibraryFileName;
  // Written whole beside the target and moved over it, so that a failed
  // write leaves an existing library as it was; a failure part way (a full
  // disk) says so with the path, since closing other programs would not help.
  OutputResult result = writeWholeFile(path, image);
  if (result.status == OutputStatus::kCannotCreate || (!result.ok() && fileInUse(result))) {
    printLine("生成rarudideza.dll时出现错误,请关闭正在调用rarudideza.dll的程序.");
    return outcome;
  }
  if (!result.ok()) {
    printWriteFailure(path, result);
    return outcome;
  }
  ConsoleLine().text("成功生成了rarudideza.dll  共").number(image.size() / 1024).text("KB").end();
  outcome.written = true;
  return outcome;
}

}  // namespace gazet
