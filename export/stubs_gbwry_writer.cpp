// Stand-in until the gbwry.dat writer lands; deleted with it.
#include "common/console.h"
#include "export/gbwry_writer.h"
namespace gazet {
WriteOutcome writeGbwryFile(const Model&, const std::string&, uint32_t) {
  printLine("gbwry.dat: not built yet");
  return {false, true};
}
}  // namespace gazet
