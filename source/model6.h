// The IPv6 part of a converted database: the same shape as the IPv4 model
// (model.h), with 128-bit bounds. Ranges ascend without holes over the whole
// IPv6 space; ::ffff:0:0/96, whose addresses are IPv4 ones and answered
// from the IPv4 data, lies in one range of the empty location (with any
// empty neighbours, merged as every equal neighbour is). Texts are GBK,
// made from the input's texts exactly as for IPv4.
#pragma once

#include <cstdint>

#include "common/address6.h"
#include "common/huge_page_allocator.h"
#include "source/model.h"

namespace gazet {

struct RangeRecord6 {
  Address6 start;           // first address of the range
  Address6 end;             // last address, inclusive
  uint32_t locationId = 0;  // LocationTable id of the (country, area) pair
  bool isEmpty = false;     // both texts empty; always true for a gap record
};

inline bool hasPlace(const RangeRecord6& r) { return !r.isEmpty; }

struct RangeTable6 {
  HugePageVector<RangeRecord6> records;
  uint32_t validCount = 0;  // ranges read minus ranges merged away
};

// Its own texts and locations: the writers of gazet6.dat keep their
// placement state in them, apart from the IPv4 model's.
struct Model6 {
  RangeTable6 ranges;
  InternedTexts texts;
  LocationTable locations;
};

inline std::string_view countryText(const Model6& m, const RangeRecord6& r) {
  return m.texts.entries[m.locations.entries[r.locationId].countryId].text;
}
inline std::string_view areaText(const Model6& m, const RangeRecord6& r) {
  return m.texts.entries[m.locations.entries[r.locationId].areaId].text;
}

}  // namespace gazet
