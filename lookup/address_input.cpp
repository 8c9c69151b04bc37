#include "lookup/address_input.h"

#include "common/address6_text.h"
#include "common/dotted_strict_parse.h"

namespace gazet {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view s) {
  if (s.substr(0, kByteOrderMark.size()) == kByteOrderMark) s.remove_prefix(kByteOrderMark.size());
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Without a leading zero, as the parts of a dotted quad: "012" might be
// meant as octal elsewhere.
bool parseDecimal(std::string_view s, uint32_t* out) {
  if (s.empty() || s.size() > 10 || (s.size() > 1 && s[0] == '0')) return false;
  uint64_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + uint64_t(c - '0');
  }
  if (value > UINT32_MAX) return false;
  *out = uint32_t(value);
  return true;
}

}  // namespace

ReadAddress readAddress(std::string_view input, bool integers) {
  ReadAddress r;
  r.text = trimmed(input);
  if (r.text.empty()) r.kind = InputKind::kBlank;
  else if (parseDottedStrict(r.text, &r.address)) r.kind = InputKind::kAddress;
  else if (integers && parseDecimal(r.text, &r.address)) r.kind = InputKind::kAddress;
  else if (parseAddress6(r.text.data(), r.text.size(), &r.address6)) r.kind = InputKind::kAddress6;
  // A colon says the input was meant as IPv6, so that the message names the right family.
  else if (r.text.find(':') != std::string_view::npos) r.kind = InputKind::kNotIpv6;
  else r.kind = InputKind::kNotIpv4;
  return r;
}

}  // namespace gazet
