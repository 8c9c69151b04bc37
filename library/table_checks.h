// A built lookup table as checks read it (tests, fuzzing, benchmarks): the
// intervals listed whole, and the whole texts of one address.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "library/lookup_table.h"

namespace gazet {

inline std::vector<IntervalTexts> listIntervals(const LookupTable& t) {
  std::vector<IntervalTexts> out;
  out.reserve(t.intervalCount());
  t.forEachInterval([&out](const IntervalTexts& i) { out.push_back(i); });
  return out;
}

inline bool sameBytes(ByteSpan a, ByteSpan b) {
  return a.size() == b.size() && (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// Whether two tables hold the same intervals with the same texts at the
// same places in their texts, and the same prefix tables byte for byte
// (as two builds of one image do).
inline bool sameTables(const LookupTable& a, const LookupTable& b) {
  const std::vector<IntervalTexts> x = listIntervals(a), y = listIntervals(b);
  if (x.size() != y.size() || a.textBytes().size() != b.textBytes().size()) return false;
  if (!sameBytes(a.prefixTableBytes(), b.prefixTableBytes()) || !sameBytes(a.partTableBytes(), b.partTableBytes())) {
    return false;
  }
  const char* xBase = reinterpret_cast<const char*>(a.textBytes().data());
  const char* yBase = reinterpret_cast<const char*>(b.textBytes().data());
  for (size_t i = 0; i < x.size(); ++i) {
    if (x[i].start != y[i].start || x[i].country - xBase != y[i].country - yBase ||
        x[i].area - xBase != y[i].area - yBase) {
      return false;
    }
  }
  return true;
}

inline const char* countryTextOf(const LookupTable& t, uint32_t address) {
  gazet_answer a;
  t.find(address, false, &a);
  return a.country;
}
inline const char* areaTextOf(const LookupTable& t, uint32_t address) {
  gazet_answer a;
  t.find(address, false, &a);
  return a.area;
}

}  // namespace gazet
