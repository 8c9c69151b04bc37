// The texts of the reference resolution over a gazet6.dat image
// (resolveAddress6), which tests and harnesses hold the library's IPv6
// answers against: the unknown country as the library names it.
#pragma once

#include <string>
#include <utility>

#include "gazetfmt/gazet6_view.h"

namespace gazet {

// Country and area text of `address`; false when the reference cannot
// resolve it (a record it needs does not decode).
inline bool referenceTexts6(const Gazet6View& view, Address6 address, std::pair<std::string, std::string>* out) {
  ResolvedLocation r;
  if (!resolveAddress6(view, address, &r)) return false;
  auto text = [&](const DecodedText& t, bool country) -> std::string {
    if (t.form == TextForm::kUnknown) return country ? "\xCE\xB4\xD6\xAA\xCA\xFD\xBE\xDD" : "";
    if (t.form != TextForm::kInline && t.form != TextForm::kRef) return "";
    return std::string(reinterpret_cast<const char*>(view.recordArea.data() + t.areaOffset), t.length);
  };
  *out = {text(r.country, true), text(r.area, false)};
  return true;
}

}  // namespace gazet
