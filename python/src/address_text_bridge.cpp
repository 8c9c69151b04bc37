// The readers of address texts of common/, for the module's C code: one
// reading of address texts for the whole project.
#include "python/src/address_text_bridge.h"

#include <string_view>

#include "common/address6_text.h"
#include "common/dotted_strict_parse.h"

extern "C" int gazetpy_parse_dotted_quad(const char* text, size_t length, uint32_t* address) {
  return gazet::parseDottedStrict(std::string_view(text, length), address) ? 1 : 0;
}

extern "C" int gazetpy_parse_address6(const char* text, size_t length, uint8_t address[16]) {
  gazet::Address6 a;
  if (!gazet::parseAddress6(text, length, &a)) return 0;
  gazet::address6ToBytes(a, address);
  return 1;
}
