/*
 * Builds a place's country and area texts, and keeps a map from such text pairs to packed places.
 * The map's entries lie end to end in one byte block, and the index holds their positions, not
 * pointers, so the block may move as it grows.
 */
#include "source/ipdb_place.h"

#include <cstring>

namespace gazet {

void ipdbCountryText(const IpdbFields& fields, std::string* utf8) {
  constexpr std::string_view kJoin = "\xE2\x80\x93";  // U+2013 EN DASH
  utf8->clear();
  for (PlaceField f : {kCountryName, kRegionName, kCityName, kDistrictName}) {
    if (fields[f].empty()) continue;
    if (!utf8->empty()) utf8->append(kJoin);
    utf8->append(fields[f]);
  }
}

std::string_view ipdbAreaText(const IpdbFields& fields) {
  return fields[kIspDomain].empty() ? fields[kOwnerDomain] : fields[kIspDomain];
}

uint32_t ConvertedPlaces::find(std::string_view key, uint64_t hash) const {
  // Different keys can share a hash, so the stored key decides.
  const uint32_t at = index_.find(hash, [&](uint32_t entry) { return keyAt(entry) == key; });
  return at == IdIndex::kNone ? at : getU32(entries_.data() + at);
}

bool ConvertedPlaces::add(std::string_view key, uint64_t hash, uint32_t packedPlace) {
  const size_t at = entries_.size();
  // Keeps every position below kNone, which find() returns for a missing key.
  if (at + kHeadSize + key.size() >= IdIndex::kNone) return false;
  entries_.resize(at + kHeadSize + key.size());
  putU32(entries_.data() + at, packedPlace);
  putU32(entries_.data() + at + 4, uint32_t(key.size()));
  std::memcpy(entries_.data() + at + kHeadSize, key.data(), key.size());
  // The predicate matches nothing: the caller has already established that the key is new.
  index_.findOrInsert(hash, [](uint32_t) { return false; }, uint32_t(at));
  return true;
}

std::string_view ConvertedPlaces::keyAt(uint32_t entry) const {
  const uint8_t* head = entries_.data() + entry;
  return std::string_view(reinterpret_cast<const char*>(head + kHeadSize), getU32(head + 4));
}

}  // namespace gazet
