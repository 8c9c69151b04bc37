#include "common/lossy_gbk.h"

#include "common/utf8.h"

namespace gazet {
namespace {

constexpr uint32_t kKnown = 1u << 20;
constexpr size_t kBmpSize = 0x10000;

bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

}  // namespace

uint32_t LossyGbk::askPlatform(char16_t c) {
  if (forms_.empty()) forms_.assign(kBmpSize, 0);
  char bytes[2] = {0, 0};
  const size_t n = platform_.encode(c, bytes);
  uint32_t form = kKnown | uint32_t(n << 16);
  if (n == 1) form |= uint8_t(bytes[0]);
  if (n == 2) form |= (uint32_t(uint8_t(bytes[0])) << 8) | uint8_t(bytes[1]);
  forms_[c] = form;
  return form;
}

uint32_t LossyGbk::append(std::string_view utf8, std::string* out) {
  // No character takes more bytes in GBK than in UTF-8: the room is made
  // once, and cut to what was written.
  const size_t begin = out->size();
  out->resize(begin + utf8.size());
  char* at = out->data() + begin;
  uint32_t replaced = 0;
  size_t i = 0;
  while (i < utf8.size()) {
    const uint8_t lead = uint8_t(utf8[i]);
    if (lead < 0x80) {
      *at++ = char(lead);
      ++i;
      continue;
    }
    const char32_t c = nextUtf8Character(utf8, &i);
    const uint32_t form = c < kBmpSize && !isSurrogate(c) ? formOf(char16_t(c)) : kKnown;
    switch ((form >> 16) & 3) {
      case 1:
        *at++ = char(form & 0xFF);
        break;
      case 2:
        *at++ = char((form >> 8) & 0xFF);
        *at++ = char(form & 0xFF);
        break;
      default:
        *at++ = '?';
        ++replaced;
    }
  }
  out->resize(size_t(at - out->data()));
  return replaced;
}

}  // namespace gazet
