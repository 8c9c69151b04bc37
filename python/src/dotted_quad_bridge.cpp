// The strict dotted-quad reader of common/, for the module's C code: one
// reading of address texts for the whole project.
#include "python/src/dotted_quad_bridge.h"

#include <string_view>

#include "common/dotted_strict_parse.h"

extern "C" int gazetpy_parse_dotted_quad(const char* text, size_t length, uint32_t* address) {
  return gazet::parseDottedStrict(std::string_view(text, length), address) ? 1 : 0;
}
