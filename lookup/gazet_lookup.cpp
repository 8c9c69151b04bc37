// gazet-lookup: a command-line host of librarudideza.so. Looks addresses up
// through the library's exports and nothing else, or checks a whole QQwry
// database against it.
#include <unistd.h>

#include <iostream>
#include <string>

#include "common/console.h"
#include "library/include/rarudideza.h"
#include "lookup/answer_writer.h"
#include "lookup/lookup_options.h"
#include "lookup/source_check.h"

namespace {

int lookUpStdin(gazet::AnswerWriter& out) {
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const LocationResult* r = _GetAddress(line.c_str());
    out.write(line, r->country, r->area);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  gazet::initConsole();
  gazet::LookupOptions options;
  if (!gazet::parseLookupOptions(argc, argv, &options)) return 2;
  // Loading the given file first means the load next to the executable
  // never happens.
  if (!options.dataPath.empty()) ReloadFrom(options.dataPath.c_str());

  if (!options.verifyPath.empty()) {
    gazet::CheckCounts counts;
    std::string discard = options.hasDiscard ? gazet::discardTextFromArgument(options.discardText) : "";
    if (!gazet::checkAgainstSource(options.verifyPath, discard, &counts)) return -1;
    return counts.failed == 0 ? 0 : 1;
  }

  gazet::AnswerWriter out(stdout, options.addresses.empty() && ::isatty(0));
  if (options.addresses.empty()) return lookUpStdin(out);
  for (const std::string& address : options.addresses) {
    const LocationResult* r = _GetAddress(address.c_str());
    out.write(address, r->country, r->area);
  }
  return 0;
}
