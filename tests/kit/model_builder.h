// Builds models for tests and harnesses without a QQwry file: ranges back
// to back, each with its two texts, interned the way the walk interns them.
#pragma once

#include <string_view>

#include "source/model.h"

namespace gazet {

class ModelBuilder {
 public:
  // Equal neighbours are kept apart unless `mergeNeighbours`: the tests of
  // the span finder want them apart, a model as the walk leaves it has them
  // merged.
  explicit ModelBuilder(bool mergeNeighbours = false) : merge_(mergeNeighbours) {}

  // A range from the address after the previous range's end (0 for the
  // first) up to `end`.
  ModelBuilder& add(uint32_t end, std::string_view country, std::string_view area) {
    uint32_t start = model_.ranges.records.empty() ? first_ : model_.ranges.records.back().end + 1;
    return range(start, end, country, area);
  }
  // A range with an explicit start, for a first range that does not begin at 0.
  ModelBuilder& range(uint32_t start, uint32_t end, std::string_view country,
                      std::string_view area) {
    uint32_t countryId = internText(model_.texts, country);
    uint32_t areaId = internText(model_.texts, area);
    uint32_t locationId = internLocation(model_.locations, countryId, areaId);
    auto& records = model_.ranges.records;
    if (merge_ && !records.empty() && records.back().locationId == locationId &&
        records.back().end + 1 == start) {
      records.back().end = end;
      return *this;
    }
    records.push_back(RangeRecord{start, end, locationId, country.empty() && area.empty()});
    model_.ranges.validCount = uint32_t(model_.ranges.records.size());
    return *this;
  }
  ModelBuilder& startAt(uint32_t first) {
    first_ = first;
    return *this;
  }
  Model& model() { return model_; }
  Model take() { return std::move(model_); }

 private:
  Model model_;
  uint32_t first_ = 0;
  bool merge_ = false;
};

}  // namespace gazet
