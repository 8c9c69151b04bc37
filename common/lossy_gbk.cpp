/*
 * Converts text between UTF-8 and GBK without stopping at what cannot be converted. Towards GBK,
 * append copies ASCII directly and sends other characters up to U+FFFF through formOf, which asks
 * the platform on a miss and remembers the answer in a hash table. Towards UTF-8, the whole text
 * is tried first and walked piece by piece only if that fails; this direction shares no state with
 * the other.
 */
#include "common/lossy_gbk.h"

#include "common/charset.h"
#include "common/utf8.h"

namespace gazet {
namespace {

bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// `mask` is the table size less one, which works because the size is a power of two: 4096, then
// doubled.
size_t slotOf(char16_t c, size_t mask) { return (size_t(c) * 0x9E3779B1u >> 16) & mask; }

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

uint16_t LossyGbk::formOf(char16_t c) {
  const size_t mask = forms_.size() - 1;
  size_t i = forms_.empty() ? 0 : slotOf(c, mask);
  if (!forms_.empty()) {
    for (;; i = (i + 1) & mask) {
      const uint32_t slot = forms_[i];
      // Tested before the free-slot check, which is sound because `c` is at least U+0080 and
      // cannot match a 0 slot. A remembered form of 0 is a hit too, so a character GBK lacks is
      // not asked for again.
      if ((slot & 0xFFFF) == c) return uint16_t(slot >> 16);
      if (slot == 0) break;
    }
  }
  char bytes[2] = {0, 0};
  const size_t n = platform_.encode(c, bytes);
  const uint16_t form = n == 2   ? uint16_t((uint8_t(bytes[0]) << 8) | uint8_t(bytes[1]))
                        : n == 1 ? uint8_t(bytes[0])
                                 : 0;
  // At most half the slots are filled, so probing always meets a free one. With 4096 slots, the
  // 2049th character doubles the table.
  if ((known_ + 1) * 2 > forms_.size()) {
    std::vector<uint32_t> old = std::move(forms_);
    forms_.assign(old.empty() ? 4096 : old.size() * 2, 0);
    for (uint32_t slot : old) {
      if (slot == 0) continue;
      size_t j = slotOf(char16_t(slot & 0xFFFF), forms_.size() - 1);
      while (forms_[j] != 0) j = (j + 1) & (forms_.size() - 1);
      forms_[j] = slot;
    }
    // The slot found earlier belonged to the old size.
    i = slotOf(c, forms_.size() - 1);
  }
  while (forms_[i] != 0) i = (i + 1) & (forms_.size() - 1);
  forms_[i] = uint32_t(c) | (uint32_t(form) << 16);
  ++known_;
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
    const uint16_t form = c < 0x10000 && !isSurrogate(c) ? formOf(char16_t(c)) : 0;
    if (form > 0xFF) {
      *at++ = char(form >> 8);
      *at++ = char(form & 0xFF);
    } else if (form != 0) {
      *at++ = char(form);
    } else {
      *at++ = '?';
      ++replaced;
    }
  }
  out->resize(size_t(at - out->data()));
  return replaced;
}

std::string gbkToUtf8Lossy(std::string_view gbk) {
  std::string utf8;
  if (gbkToUtf8(gbk, &utf8)) return utf8;
  utf8.clear();
  std::string one;
  for (size_t i = 0; i < gbk.size();) {
    const uint8_t c = uint8_t(gbk[i]);
    if (c < 0x80) {
      utf8 += char(c);
      i += 1;
    } else if (i + 1 < gbk.size() && gbkToUtf8(gbk.substr(i, 2), &one) && !one.empty()) {
      utf8 += one;
      i += 2;
    } else {
      // Stepping one byte lets the next be judged afresh: B1 31 gives U+FFFD and then "1".
      utf8 += kReplacement;
      i += 1;
    }
  }
  return utf8;
}

}  // namespace gazet
