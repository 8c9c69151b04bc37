/*
 * Compares lengths first, then letters without regard to case, so the view needs no terminator of
 * its own.
 */
#include "common/console_codeset.h"

#include <strings.h>

namespace gazet {

bool isGbkCodeset(std::string_view codeset) {
  for (const char* name : {"GBK", "GB2312", "GB18030", "CP936"}) {
    if (codeset.size() == std::string_view(name).size() &&
        strncasecmp(codeset.data(), name, codeset.size()) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace gazet
