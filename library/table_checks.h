// A built lookup table as checks read it (tests, fuzzing, benchmarks): the
// intervals listed whole, and the whole texts of one address.
#pragma once

#include <cstdint>
#include <vector>

#include "library/lookup_table.h"

namespace gazet {

inline std::vector<IntervalTexts> listIntervals(const LookupTable& t) {
  std::vector<IntervalTexts> out;
  out.reserve(t.intervalCount());
  t.forEachInterval([&out](const IntervalTexts& i) { out.push_back(i); });
  return out;
}

inline const char* countryTextOf(const LookupTable& t, uint32_t address) {
  gazet_answer a;
  t.find(address, &a);
  return a.country;
}
inline const char* areaTextOf(const LookupTable& t, uint32_t address) {
  gazet_answer a;
  t.find(address, &a);
  return a.area;
}

}  // namespace gazet
