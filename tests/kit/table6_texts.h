// The texts and bounds the library's IPv6 table answers for an address,
// as strings, for tests and harnesses to hold against the reference.
#pragma once

#include <string>

#include "library/table6.h"

namespace gazet {

struct Table6Answer {
  std::string country, area;
  Address6 first, last;
};

inline Table6Answer table6Answer(const Table6& t, Address6 a) {
  const Interval6 i = findInterval6(t, a);
  auto text = [&](uint32_t x) { return std::string(text6At(t, x), text6Length(t, x)); };
  return Table6Answer{text(countryOf(i.answer)), text(areaOf(i.answer)), i.first, i.last};
}

}  // namespace gazet
