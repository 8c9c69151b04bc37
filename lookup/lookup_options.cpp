#include "lookup/lookup_options.h"

#include <cstring>

#include "common/console.h"

namespace gazet {
namespace {

void printUsage() {
  printLine("用法: gazet-lookup [--data FILE] [IP ...]");
  printLine("      gazet-lookup [--data FILE] --verify QQWRY [--discard TEXT]");
  printLine("不给IP时从标准输入每行读一个IP.");
}

}  // namespace

bool parseLookupOptions(int argc, char** argv, LookupOptions* out) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    std::string* value = nullptr;
    if (std::strcmp(arg, "--data") == 0) value = &out->dataPath;
    else if (std::strcmp(arg, "--verify") == 0) value = &out->verifyPath;
    else if (std::strcmp(arg, "--discard") == 0) value = &out->discardText;
    else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      printUsage();
      return false;
    } else if (std::strncmp(arg, "--", 2) == 0) {
      ConsoleLine().text("未知选项: ").raw(arg).end();
      printUsage();
      return false;
    }
    if (value == nullptr) {
      out->addresses.push_back(arg);
      continue;
    }
    // A path must not be empty; the discard text may be.
    bool isPath = value != &out->discardText;
    if (i + 1 >= argc || (isPath && argv[i + 1][0] == '\0')) {
      ConsoleLine().raw(arg).text(" 需要一个值").end();
      printUsage();
      return false;
    }
    *value = argv[++i];
    if (value == &out->discardText) out->hasDiscard = true;
  }
  if (!out->verifyPath.empty() && !out->addresses.empty()) {
    printLine("--verify 不与IP同用");
    printUsage();
    return false;
  }
  if (out->hasDiscard && out->verifyPath.empty()) {
    printLine("--discard 只与 --verify 同用");
    printUsage();
    return false;
  }
  return true;
}

}  // namespace gazet
