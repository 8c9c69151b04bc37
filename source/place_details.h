// What an ipdb input says of a place beyond the two texts the walk makes of
// it: its fields as the file holds them (UTF-8), for exports that carry
// them (the MaxMind DB). Filled only when a writer asks for it; a QQwry
// input has none.
#pragma once

#include <array>
#include <cstdint>

#include "common/address6.h"
#include "common/huge_page_allocator.h"
#include "source/model.h"

namespace gazet {

enum PlaceField : uint32_t {
  kCountryName,
  kRegionName,
  kCityName,
  kDistrictName,
  kOwnerDomain,
  kIspDomain,
  kCountryCode,
  kContinentCode,
  kPlaceFieldCount
};

// Text ids (into PlaceDetails::texts) of a place's fields; an absent field
// is the empty text.
using PlaceFields = std::array<uint32_t, kPlaceFieldCount>;

// A run of addresses of one ipdb place. locationId is the model's location
// (IPv4 model or Model6) that the place became, so that a writer has both.
struct DetailRange {
  uint32_t start = 0;
  uint32_t end = 0;  // inclusive
  uint32_t locationId = 0;
  uint32_t placeId = 0;  // index into PlaceDetails::places
};

struct DetailRange6 {
  Address6 start;
  Address6 end;  // inclusive
  uint32_t locationId = 0;
  uint32_t placeId = 0;
};

struct PlaceDetails {
  InternedTexts texts;                        // every distinct field text, UTF-8, once
  HugePageVector<PlaceFields> places;    // every distinct place, once
  IdIndex placeIndex;                    // finds a place by its fields
  // In address order, neighbours merged when both ids agree. Only ranges
  // the input has data for: the holes are the model's gap records.
  HugePageVector<DetailRange> ranges4;
  HugePageVector<DetailRange6> ranges6;  // none inside ::ffff:0:0/96
};

}  // namespace gazet
