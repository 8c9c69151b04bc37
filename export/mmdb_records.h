// The data map of a range in the MaxMind DB export:
//
//   gazet.country, gazet.area       the two texts of its gazet.dat answer
//                                   (always present, possibly empty)
// and, from an ipdb input, each only when the place's field is not empty:
//   continent.code                  continent_code
//   country.iso_code                country_code
//   country.names.zh-CN             country_name
//   subdivisions[0].names.zh-CN     region_name
//   city.names.zh-CN                city_name
//   district.names.zh-CN            district_name
//   traits.isp                      isp_domain
//   traits.organization             owner_domain
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "export/mmdb_data.h"
#include "source/model.h"
#include "source/place_details.h"

namespace gazet {

inline constexpr uint32_t kNoPlace = UINT32_MAX;

class MmdbRecords {
 public:
  // `details` may be null (an input without place fields).
  MmdbRecords(MmdbDataSection& data, const PlaceDetails* details);

  // The value of the map of `location`, whose texts (GBK) are in `texts`,
  // with the fields of place `placeId` (kNoPlace: none).
  MmdbDataSection::ValueId recordOf(const InternedTexts& texts, const LocationEntry& location,
                                    uint32_t placeId);

 private:
  using ValueId = MmdbDataSection::ValueId;
  // The UTF-8 values of every text of a pool of GBK texts, converted once.
  const std::vector<ValueId>& utf8ValuesOf(const InternedTexts& gbkTexts);
  // A map of one pair, or kNoValue when the value is kNoValue.
  ValueId single(ValueId key, ValueId value);
  ValueId field(uint32_t placeText) { return placeTexts_[placeText]; }
  // The values made of one place text, each made once: {"zh-CN": t},
  // {"names": {"zh-CN": t}}, [{"names": {"zh-CN": t}}] and {"code": t};
  // kNoValue for the empty text.
  enum TextValue { kZhCn, kNames, kSubdivisions, kCode, kTextValueCount };
  ValueId textValue(TextValue kind, uint32_t placeText);

  static constexpr ValueId kNoValue = UINT32_MAX;
  static constexpr ValueId kNotMade = UINT32_MAX - 1;
  MmdbDataSection& data_;
  const PlaceDetails* details_;
  std::vector<ValueId> placeTexts_;  // by PlaceDetails text id; kNoValue for the empty text
  std::vector<std::array<ValueId, kTextValueCount>> textValues_;  // by PlaceDetails text id
  struct ConvertedPool {
    const InternedTexts* pool;
    std::vector<ValueId> values;
  };
  std::vector<ConvertedPool> converted_;
  ValueId gazet_, country_, area_, continent_, code_, isoCode_, names_, zhCn_, subdivisions_,
      city_, district_, traits_, isp_, organization_;
};

}  // namespace gazet
