// The handle of the gazet_* functions: one loaded gazet.dat, built whole by
// gazet_open and never changed afterwards, so that any number of threads may
// read it at once. The classic exports keep their one LoadedData the same way.
#pragma once

#include <cstring>

#include "library/include/rarudideza.h"
#include "library/loaded_data.h"

struct gazet_db {
  gazet::LoadedData data;
};

namespace gazet {

// The status code a host sees for a load status.
int statusCodeOf(LoadStatus status);

// The answer of interval `position` of the table.
inline void fillAnswer(const LookupTable& t, uint32_t position, gazet_answer* out) {
  const LookupAnswer& a = t.answers[position];
  const char* texts = reinterpret_cast<const char*>(t.texts.data());
  out->country = texts + a.country;
  out->area = texts + a.area;
  // Lengths of 64 KiB and more are not stored; such texts are measured.
  out->country_length = a.countryLength != kLongTextLength ? a.countryLength : std::strlen(out->country);
  out->area_length = a.areaLength != kLongTextLength ? a.areaLength : std::strlen(out->area);
  out->first = intervalFirst(t, position);
  out->last = intervalLast(t, position);
}

}  // namespace gazet
