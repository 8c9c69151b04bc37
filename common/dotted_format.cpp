#include "common/dotted_format.h"

#include <array>
#include <cstring>

namespace gazet {
namespace {

// The decimal text of every octet value with a dot after it, so that an
// address is four table copies instead of four rounds of division.
struct OctetText {
  char text[4];    // the digits, then "."
  uint8_t digits;  // 1 to 3
};

constexpr std::array<OctetText, 256> makeOctetTexts() {
  std::array<OctetText, 256> table{};
  for (unsigned v = 0; v < 256; ++v) {
    OctetText& t = table[v];
    if (v >= 100) t.text[t.digits++] = char('0' + v / 100);
    if (v >= 10) t.text[t.digits++] = char('0' + v / 10 % 10);
    t.text[t.digits++] = char('0' + v % 10);
    t.text[t.digits] = '.';
  }
  return table;
}
constexpr std::array<OctetText, 256> kOctetTexts = makeOctetTexts();

}  // namespace

char* appendDottedAddress(char* out, uint32_t address) {
  for (int shift = 24; shift > 0; shift -= 8) {
    const OctetText& t = kOctetTexts[(address >> shift) & 0xFF];
    std::memcpy(out, t.text, 4);
    out += t.digits + 1;
  }
  const OctetText& last = kOctetTexts[address & 0xFF];
  std::memcpy(out, last.text, 4);
  return out + last.digits;
}

std::string formatDottedAddress(uint32_t address) {
  char buf[kDottedAddressRoom];
  char* end = appendDottedAddress(buf, address);
  return std::string(buf, end);
}

}  // namespace gazet
