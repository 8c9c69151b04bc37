// Strict reading of a dotted-quad IPv4 address, for callers that must tell a
// malformed text from an address (the lookup library's classic exports read
// any text as some address instead; see library/dotted_lenient_parse.h).
#pragma once

#include <cstdint>
#include <string_view>

namespace gazet {

// True, with the address in *out, when `text` is exactly four decimal parts
// of 0 to 255 joined by single dots: no sign, no space, no empty part and no
// leading zero ("01" might be read as octal elsewhere, so it is refused).
bool parseDottedStrict(std::string_view text, uint32_t* out);

}  // namespace gazet
