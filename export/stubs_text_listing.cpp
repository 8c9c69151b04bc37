// Stand-in until the text listing lands; deleted with it.
#include "common/console.h"
#include "export/text_listing.h"
namespace gazet {
WriteOutcome writeTextListing(const Model&, const std::string&) {
  printLine("ipdata.txt: not built yet");
  return {false, true};
}
}  // namespace gazet
