// Whether a locale's codeset names GBK or a superset of it: the console's
// choice of charset, and the lookup library's for its load-failure line.
// No C++ runtime: the library links this.
#pragma once

#include <string_view>

namespace gazet {

bool isGbkCodeset(std::string_view codeset);

}  // namespace gazet
