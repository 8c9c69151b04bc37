// The handle of the gazet_* functions: one loaded gazet.dat, built whole by
// gazet_open and never changed afterwards, so that any number of threads may
// read it at once. The classic exports keep their one LoadedData the same way.
#pragma once

#include "library/include/rarudideza.h"
#include "library/loaded_data.h"

struct gazet_db {
  gazet::LoadedData data;
};

namespace gazet {

// The status code a host sees for a load status.
int statusCodeOf(LoadStatus status);

// The answer of interval `position` of the table, the one that holds `address`.
inline void fillAnswer(const LookupTable& t, uint32_t address, uint32_t position, gazet_answer* out) {
  // A prefix of one answer holds it: the texts need not wait for the
  // interval's own entry.
  const LookupAnswer& prefix = t.prefixAnswer[address >> kLowBits];
  const LookupAnswer& a = prefix.country < kSearchMark ? prefix : t.answers[position];
  out->country = textAt(t, a.country);
  out->area = textAt(t, a.area);
  out->country_length = textLength(t, a.country);
  out->area_length = textLength(t, a.area);
  out->first = intervalFirst(t, address, position);
  out->last = intervalLast(t, address, position);
}

}  // namespace gazet
