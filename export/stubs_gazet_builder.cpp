// Stand-in until the gazet.dat writer lands; deleted with it.
#include "common/console.h"
#include "export/gazet_builder.h"
namespace gazet {
WriteOutcome buildGazetFile(Model&, const GazetOutputSettings&) {
  printLine("gazet.dat: not built yet");
  return {false, true};
}
}  // namespace gazet
