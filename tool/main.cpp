#include "common/console.h"
#include "tool/embedded_library.h"

int main() {
  gazet::initConsole();
  gazet::printLine("gazet 0.2.2c");
  return gazet::embeddedLibraryImage().empty() ? 1 : 0;
}
