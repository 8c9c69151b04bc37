// The texts and bounds the library's IPv6 table answers for an address,
// as strings, for tests and harnesses to hold against the reference; and
// the batch held against the lookups one at a time.
#pragma once

#include <string>
#include <vector>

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

// Whether the batch finds for every address what the lookup one at a time
// finds; *differing is the first address that differs otherwise.
inline bool batchAgrees6(const Table6& t, const std::vector<Address6>& addresses, size_t* differing) {
  std::vector<Interval6> found(addresses.size());
  findIntervals6(t, addresses.data(), addresses.size(), found.data());
  for (size_t i = 0; i < addresses.size(); ++i) {
    const Interval6 one = findInterval6(t, addresses[i]);
    if (found[i].answer != one.answer || found[i].first != one.first || found[i].last != one.last) {
      *differing = i;
      return false;
    }
  }
  return true;
}

}  // namespace gazet
