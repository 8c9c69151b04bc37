// The places of an ipdb input: the two texts the walk makes of a place's
// fields (UTF-8), and what the walk made of each distinct pair of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/huge_page_allocator.h"
#include "source/ipdb_format.h"
#include "source/model.h"
#include "source/range_walk.h"

namespace gazet {

// The country text is the non-empty ones of country_name, region_name,
// city_name and district_name, in that order, joined by "–" (U+2013); the
// area text is isp_domain, or owner_domain when that is empty.
void ipdbCountryText(const IpdbFields& fields, std::string* utf8);
std::string_view ipdbAreaText(const IpdbFields& fields);

// A walk's place as one 32-bit value: the location id, and the empty pair
// in the top bit (a file of 4 GiB has fewer than 2^29 leaves, and so fewer
// locations).
constexpr uint32_t kEmptyPlaceBit = 1u << 31;
inline uint32_t packPlace(WalkPlace p) { return p.locationId | (p.isEmpty ? kEmptyPlaceBit : 0); }
inline WalkPlace unpackPlace(uint32_t v) {
  return WalkPlace{v & ~kEmptyPlaceBit, (v & kEmptyPlaceBit) != 0};
}


// What the walk made of each distinct pair of UTF-8 texts (country, tab,
// area; a field holds no tab), so that the texts of a place that many data
// share are converted and interned once. Each entry lies whole in one
// block (the place, the key's length, the key), where the index points, so
// that a find reads the index's slot and the entry and nothing else.
class ConvertedPlaces {
 public:
  // packPlace of the walk's place for `key`, or IdIndex::kNone.
  uint32_t find(std::string_view key, uint64_t hash) const;
  void prefetch(uint64_t hash) const { index_.prefetch(hash); }
  void reserve(size_t count) { index_.reserve(count); }
  // Adds `key`, which find did not find; false when the entries would pass
  // what 32-bit positions count.
  bool add(std::string_view key, uint64_t hash, uint32_t packedPlace);

 private:
  static constexpr size_t kHeadSize = 8;  // u32 place, u32 key length
  std::string_view keyAt(uint32_t entry) const;

  IdIndex index_;
  HugePageBytes entries_;
};

}  // namespace gazet
