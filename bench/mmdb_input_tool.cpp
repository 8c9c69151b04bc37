// The ranges and maps of an input as gazet -m exports them, for another
// writer to build the same file (bench/compare_mmdb.sh):
//
//   mmdb_input_tool INPUT OUT.tsv
//
// INPUT is a QQwry or an ipdb file. A line a range that has a record:
// FIRST LAST COUNTRY AREA, then for an ipdb input CONTINENT CODE
// COUNTRY_NAME REGION CITY DISTRICT ISP OWNER (tab-separated UTF-8), IPv4
// ranges first. IPv6 parts inside 2001::/32 and 2002::/16 are left out:
// MaxMind::DB::Writer, aliasing IPv6 to IPv4 as the export does for
// ::ffff:0:0/96, aliases those two networks too and refuses data in them.
// Prints how many IPv6 parts were cut for that.
#include <cstdio>
#include <string>

#include "common/lossy_gbk.h"
#include "tests/kit/mmdb_listing.h"
#include "tests/kit/real_gazet.h"

namespace gazet {
namespace {

// Teredo (2001::/32) and 6to4 (2002::/16).
constexpr Address6 kAliased[][2] = {
    {{0x2001000000000000ull, 0}, {0x20010000FFFFFFFFull, UINT64_MAX}},
    {{0x2002000000000000ull, 0}, {0x2002FFFFFFFFFFFFull, UINT64_MAX}},
};

class TsvWriter {
 public:
  TsvWriter(std::FILE* out, const PlaceDetails* details) : out_(out), details_(details) {}

  template <typename Models, typename Address>
  void range(const Models& models, Address first, Address last, uint32_t locationId, const PlaceFields* fields) {
    const LocationEntry& l = models.locations.entries[locationId];
    const std::string_view country = models.texts.entries[l.countryId].text;
    const std::string_view area = models.texts.entries[l.areaId].text;
    if (country.empty() && area.empty()) return;  // the unknown location: no record
    line_ = listingAddress(first);
    for (const std::string& field : {listingAddress(last), gbkToUtf8Lossy(country), gbkToUtf8Lossy(area)}) {
      line_.append("\t").append(field);
    }
    if (fields != nullptr) {
      for (PlaceField k : {kContinentCode, kCountryCode, kCountryName, kRegionName, kCityName, kDistrictName,
                           kIspDomain, kOwnerDomain}) {
        line_.append("\t").append(details_->texts.entries[(*fields)[k]].text);
      }
    }
    line_.push_back('\n');
    std::fwrite(line_.data(), 1, line_.size(), out_);
  }

  // The exported parts of an IPv6 range, less the aliased networks.
  template <typename Models>
  void range6(const Models& models, Address6 start, Address6 end, uint32_t locationId, const PlaceFields* fields) {
    forEachExportedIpv6Part(start, end, [&](Address6 first, Address6 last) {
      for (const auto& hole : kAliased) {
        if (last < hole[0] || first > hole[1]) continue;
        ++leftOut_;
        if (first < hole[0]) range(models, first, predecessor(hole[0]), locationId, fields);
        if (last <= hole[1]) return;
        first = successor(hole[1]);
      }
      range(models, first, last, locationId, fields);
    });
  }

  size_t leftOut() const { return leftOut_; }

 private:
  std::FILE* out_;
  const PlaceDetails* details_;
  std::string line_;
  size_t leftOut_ = 0;
};

}  // namespace
}  // namespace gazet

int main(int argc, char** argv) {
  using namespace gazet;
  if (argc != 3) {
    std::fprintf(stderr, "usage: mmdb_input_tool INPUT OUT.tsv\n");
    return 2;
  }
  Model model;
  Model6 model6;
  PlaceDetails details;
  if (!readInputModels(argv[1], &model, &model6, &details)) return 1;
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) return 1;
  TsvWriter tsv(out, &details);
  if (details.places.empty()) {
    for (const RangeRecord& r : model.ranges.records) tsv.range(model, r.start, r.end, r.locationId, nullptr);
  } else {
    for (const DetailRange& r : details.ranges4) {
      tsv.range(model, r.start, r.end, r.locationId, &details.places[r.placeId]);
    }
    for (const DetailRange6& r : details.ranges6) {
      tsv.range6(model6, r.start, r.end, r.locationId, &details.places[r.placeId]);
    }
  }
  std::printf("IPv6 parts in aliased networks left out: %zu\n", tsv.leftOut());
  return std::fclose(out) == 0 ? 0 : 1;
}
