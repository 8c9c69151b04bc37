// Stand-in until the library-file writer lands; deleted with it.
#include "common/console.h"
#include "export/library_file_writer.h"
namespace gazet {
WriteOutcome writeLibraryFile(ByteSpan, const std::string&) {
  printLine("librarudideza.so: not built yet");
  return {false, false};
}
}  // namespace gazet
