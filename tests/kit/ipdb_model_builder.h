// Builds what the ipdb reader makes of an ipdb file, without one: the IPv4
// model, the IPv6 model and the place details, for the tests of the writers
// that take them. A place's texts are made as the reader makes them: the
// country text is the non-empty ones of country, region, city and district
// joined by "–", the area text the ISP, else the owner; both converted to
// GBK. Ranges are given in address order; the holes between them become
// gap records over the whole of each space, and ::ffff:0:0/96 is one empty
// range of the IPv6 model.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/address6.h"
#include "common/console.h"
#include "source/model.h"
#include "source/model6.h"
#include "source/place_details.h"

namespace gazet {

struct IpdbPlace {
  std::string country, region, city, district, owner, isp, countryCode, continentCode;  // UTF-8

  std::string countryText() const {
    std::string text;
    for (const std::string* part : {&country, &region, &city, &district}) {
      if (part->empty()) continue;
      if (!text.empty()) text += "–";
      text += *part;
    }
    return text;
  }
  std::string areaText() const { return isp.empty() ? owner : isp; }
};

class IpdbModelBuilder {
 public:
  IpdbModelBuilder& add4(uint32_t start, uint32_t end, const IpdbPlace& place) {
    uint32_t locationId = location(model_.texts, model_.locations, place);
    auto& records = model_.ranges.records;
    const uint32_t from = records.empty() ? 0 : records.back().end + 1;
    if (start > from) records.push_back(RangeRecord{from, start - 1, emptyLocation(model_.texts, model_.locations), true});
    push(records, RangeRecord{start, end, locationId, isEmpty(place)});
    model_.ranges.validCount = uint32_t(records.size());
    addDetail(details_.ranges4, DetailRange{start, end, locationId, placeOf(place)});
    return *this;
  }

  IpdbModelBuilder& add6(Address6 start, Address6 end, const IpdbPlace& place) {
    fill6Below(start);
    uint32_t locationId = location(model6_.texts, model6_.locations, place);
    push(model6_.ranges.records, RangeRecord6{start, end, locationId, isEmpty(place)});
    model6_.ranges.validCount = uint32_t(model6_.ranges.records.size());
    addDetail(details_.ranges6, DetailRange6{start, end, locationId, placeOf(place)});
    return *this;
  }

  // Fills both spaces to their ends; call once, after the last range.
  IpdbModelBuilder& finish() {
    auto& records = model_.ranges.records;
    if (records.empty() || records.back().end != UINT32_MAX) {
      const uint32_t from = records.empty() ? 0 : records.back().end + 1;
      records.push_back(RangeRecord{from, UINT32_MAX, emptyLocation(model_.texts, model_.locations), true});
    }
    auto& records6 = model6_.ranges.records;
    if (records6.empty() || records6.back().end != kTopAddress6) {
      fill6Below(kTopAddress6);
      RangeRecord6& last = records6.back();
      if (last.isEmpty && last.end != kMappedLast) last.end = kTopAddress6;
      else gap6(successor(last.end), kTopAddress6);
    }
    return *this;
  }

  const Model& model() const { return model_; }
  const Model6& model6() const { return model6_; }
  const PlaceDetails& details() const { return details_; }

 private:
  static bool isEmpty(const IpdbPlace& p) { return p.countryText().empty() && p.areaText().empty(); }
  static std::string gbk(const std::string& utf8) {
    std::string out;
    return utf8ToGbk(utf8, &out) ? out : std::string("?");
  }
  static uint32_t location(InternedTexts& texts, LocationTable& locations, const IpdbPlace& p) {
    return internLocation(locations, internText(texts, gbk(p.countryText())), internText(texts, gbk(p.areaText())));
  }
  static uint32_t emptyLocation(InternedTexts& texts, LocationTable& locations) {
    uint32_t empty = internText(texts, "");
    return internLocation(locations, empty, empty);
  }
  // Merged with the range before when it continues it with the same location.
  template <typename Records, typename Record>
  static void push(Records& records, const Record& r) {
    if (!records.empty() && records.back().locationId == r.locationId && successor6(records.back().end) == r.start) {
      records.back().end = r.end;
    } else {
      records.push_back(r);
    }
  }
  template <typename Ranges, typename Range>
  static void addDetail(Ranges& ranges, const Range& r) {
    if (!ranges.empty() && ranges.back().locationId == r.locationId && ranges.back().placeId == r.placeId &&
        successor6(ranges.back().end) == r.start) {
      ranges.back().end = r.end;
    } else {
      ranges.push_back(r);
    }
  }
  static uint32_t successor6(uint32_t a) { return a + 1; }
  static Address6 successor6(Address6 a) { return successor(a); }

  uint32_t placeOf(const IpdbPlace& p) {
    PlaceFields fields;
    const std::string* values[kPlaceFieldCount] = {&p.country, &p.region, &p.city, &p.district,
                                                   &p.owner, &p.isp, &p.countryCode, &p.continentCode};
    for (uint32_t i = 0; i < kPlaceFieldCount; ++i) fields[i] = internText(details_.texts, *values[i]);
    auto [it, added] = placeIds_.try_emplace(fields, uint32_t(details_.places.size()));
    if (added) details_.places.push_back(fields);
    return it->second;
  }

  void gap6(Address6 from, Address6 to) {
    model6_.ranges.records.push_back(RangeRecord6{from, to, emptyLocation(model6_.texts, model6_.locations), true});
  }
  // The gap up to `start`, with ::ffff:0:0/96 a range of its own.
  void fill6Below(Address6 start) {
    auto& records = model6_.ranges.records;
    Address6 from = records.empty() ? Address6{} : successor(records.back().end);
    if (from < kMappedFirst && start > kMappedFirst) {
      gap6(from, predecessor(kMappedFirst));
      from = kMappedFirst;
    }
    if (from == kMappedFirst && start > kMappedLast) {
      gap6(kMappedFirst, kMappedLast);
      from = successor(kMappedLast);
    }
    if (start > from) gap6(from, predecessor(start));
  }

  Model model_;
  Model6 model6_;
  PlaceDetails details_;
  std::map<PlaceFields, uint32_t> placeIds_;
};

}  // namespace gazet
