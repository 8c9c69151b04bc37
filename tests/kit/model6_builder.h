// Builds IPv6 models for tests, harnesses and benchmarks without an input
// file: ranges back to back, each with its two texts, interned as the walk
// interns them (ModelBuilder's counterpart for Model6).
#pragma once

#include <string_view>

#include "source/model6.h"

namespace gazet {

class Model6Builder {
 public:
  // A range from the address after the previous range's end (:: for the
  // first) up to `end`.
  Model6Builder& add(Address6 end, std::string_view country, std::string_view area) {
    const auto& records = model_.ranges.records;
    return range(records.empty() ? Address6{} : successor(records.back().end), end, country, area);
  }
  Model6Builder& range(Address6 start, Address6 end, std::string_view country, std::string_view area) {
    const uint32_t countryId = internText(model_.texts, country);
    const uint32_t areaId = internText(model_.texts, area);
    const uint32_t locationId = internLocation(model_.locations, countryId, areaId);
    model_.ranges.records.push_back(RangeRecord6{start, end, locationId, country.empty() && area.empty()});
    model_.ranges.validCount = uint32_t(model_.ranges.records.size());
    return *this;
  }
  Model6& model() { return model_; }
  Model6 take() { return std::move(model_); }

 private:
  Model6 model_;
};

}  // namespace gazet
