#include "common/huge_pages.h"

namespace gazet {

// Large pages on Windows need a privilege that ordinary users lack and
// memory committed up front: ordinary pages it is.
void adviseHugePages(void*, size_t) {}
bool systemOffersHugePages() { return false; }

}  // namespace gazet
