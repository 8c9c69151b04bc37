// Inputs of the MaxMind DB export benchmarks (bench/compare_mmdb.sh):
//
//   mmdb_input_tool write synthetic OUT.mmdb [SEED]   the export of a
//       synthetic ipdb input of the 2026 edition's size (1,571,170 IPv4 and
//       429,791 IPv6 ranges with place fields), built and written
//   mmdb_input_tool tsv qqwry QQWRY.dat OUT.tsv       the ranges and maps
//   mmdb_input_tool tsv synthetic OUT.tsv [SEED]      of an input, for
//       another writer: FIRST LAST COUNTRY AREA, then for an ipdb input
//       CONTINENT CODE COUNTRY_NAME REGION CITY DISTRICT ISP OWNER
//       (tab-separated UTF-8; ranges without a record left out)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "common/console.h"
#include "export/mmdb_writer.h"
#include "tests/kit/ipdb_model_builder.h"
#include "tests/kit/real_gazet.h"

namespace gazet {
namespace {

// Place fields drawn from vocabularies of the real data's rough sizes.
IpdbPlace randomPlace(std::mt19937_64& rng) {
  auto pick = [&](const char* prefix, unsigned n) {
    std::string text(prefix);
    return text.append(std::to_string(rng() % n));
  };
  IpdbPlace p;
  p.country = pick("国家", 200);
  p.region = rng() % 8 ? pick("省", 40) : "";
  p.city = p.region.empty() ? "" : pick("市", 400);
  p.district = rng() % 2 ? pick("区", 3000) : "";
  p.owner = rng() % 3 ? "" : pick("单位", 100000);
  p.isp = rng() % 5 ? pick("运营商", 60) : "";
  p.countryCode = pick("C", 200);
  p.continentCode = pick("A", 7);
  return p;
}

// Range starts aligned as real ones are (to 2^0 .. 2^16 addresses for
// IPv4, to /48 and wider for IPv6, within 2400::/12 where the real data
// has most of its ranges), sorted, without repeats.
template <typename Cut>
std::vector<uint64_t> cuts(size_t count, Cut cut) {
  std::vector<uint64_t> out;
  while (out.size() < count) {
    for (size_t i = out.size(); i < count; ++i) out.push_back(cut());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  }
  return out;
}

IpdbModelBuilder synthetic(uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<IpdbPlace> places;
  for (int i = 0; i < 150000; ++i) places.push_back(randomPlace(rng));
  IpdbModelBuilder b;
  const std::vector<uint64_t> starts4 = cuts(1571170 - 1, [&] {
    const unsigned zeros = unsigned(rng() % 17);
    return std::max<uint64_t>(1, (rng() & 0xFFFFFFFFull) >> zeros << zeros);
  });
  uint32_t start = 0;
  for (size_t i = 0; i <= starts4.size(); ++i) {
    const uint32_t end = i < starts4.size() ? uint32_t(starts4[i] - 1) : UINT32_MAX;
    b.add4(start, end, places[rng() % places.size()]);
    start = end + 1;
  }
  // The high 64 bits of the IPv6 starts; a fifth of the ranges are gaps.
  const std::vector<uint64_t> starts6 = cuts(429791 * 5 / 4, [&] {
    const unsigned zeros = 16 + unsigned(rng() % 17);
    return (0x2400000000000000ull | (rng() >> 12)) >> zeros << zeros;
  });
  for (size_t i = 0; i + 1 < starts6.size(); ++i) {
    if (rng() % 5 == 0) continue;
    b.add6(Address6{starts6[i], 0}, predecessor(Address6{starts6[i + 1], 0}), places[rng() % places.size()]);
  }
  b.finish();
  return b;
}

std::string utf8(std::string_view gbk) {
  std::string out;
  return gbkToUtf8(gbk, &out) ? out : std::string("?");
}

std::string text4(uint32_t a) {
  char out[16];
  std::snprintf(out, sizeof out, "%u.%u.%u.%u", a >> 24, a >> 16 & 255, a >> 8 & 255, a & 255);
  return out;
}

std::string text6(Address6 a) {
  char out[40];
  std::snprintf(out, sizeof out, "%x:%x:%x:%x:%x:%x:%x:%x", unsigned(a.high >> 48), unsigned(a.high >> 32 & 0xFFFF),
                unsigned(a.high >> 16 & 0xFFFF), unsigned(a.high & 0xFFFF), unsigned(a.low >> 48),
                unsigned(a.low >> 32 & 0xFFFF), unsigned(a.low >> 16 & 0xFFFF), unsigned(a.low & 0xFFFF));
  return out;
}

template <typename Ranges, typename Texts>
void writeTsv(std::FILE* out, const Ranges& ranges, const Texts& model, const PlaceDetails* details,
              std::string (*format)(decltype(ranges[0].start))) {
  for (const auto& r : ranges) {
    const LocationEntry& l = model.locations.entries[r.locationId];
    const std::string_view country = model.texts.entries[l.countryId].text, area = model.texts.entries[l.areaId].text;
    if (country.empty() && area.empty()) continue;
    std::string line = format(r.start);
    for (const std::string& field : {format(r.end), utf8(country), utf8(area)}) line.append("\t").append(field);
    if constexpr (requires { r.placeId; }) {
      const PlaceFields& f = details->places[r.placeId];
      for (PlaceField k : {kContinentCode, kCountryCode, kCountryName, kRegionName, kCityName, kDistrictName,
                           kIspDomain, kOwnerDomain}) {
        line.append("\t").append(details->texts.entries[f[k]].text);
      }
    }
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), out);
  }
}

int usage() {
  std::fprintf(stderr, "usage: mmdb_input_tool write synthetic OUT.mmdb [SEED]\n"
                       "       mmdb_input_tool tsv qqwry QQWRY.dat OUT.tsv\n"
                       "       mmdb_input_tool tsv synthetic OUT.tsv [SEED]\n");
  return 2;
}

}  // namespace
}  // namespace gazet

int main(int argc, char** argv) {
  using namespace gazet;
  if (argc < 4) return usage();
  const std::string what = argv[1], kind = argv[2];
  if (what == "write" && kind == "synthetic") {
    auto t0 = std::chrono::steady_clock::now();
    const IpdbModelBuilder b = synthetic(argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1);
    auto t1 = std::chrono::steady_clock::now();
    MmdbOutcome o = writeMmdbFile({&b.model(), &b.model6(), &b.details()}, 0, argv[3]);
    auto t2 = std::chrono::steady_clock::now();
    std::printf("%llu bytes, %llu nodes, %u-bit records; input built in %.3f s, written in %.3f s\n",
                (unsigned long long)o.fileSize, (unsigned long long)o.nodeCount, o.recordSize,
                std::chrono::duration<double>(t1 - t0).count(), std::chrono::duration<double>(t2 - t1).count());
    return o.status == MmdbStatus::kWritten ? 0 : 1;
  }
  if (what != "tsv") return usage();
  if (kind == "qqwry" && argc == 5) {
    Model model;
    uint32_t size = 0;
    if (!readQqwryModel(argv[3], "", &model, &size)) return 1;
    std::FILE* out = std::fopen(argv[4], "wb");
    writeTsv(out, model.ranges.records, model, nullptr, text4);
    return std::fclose(out) == 0 ? 0 : 1;
  }
  if (kind == "synthetic") {
    const IpdbModelBuilder b = synthetic(argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1);
    std::FILE* out = std::fopen(argv[3], "wb");
    writeTsv(out, b.details().ranges4, b.model(), &b.details(), text4);
    writeTsv(out, b.details().ranges6, b.model6(), &b.details(), text6);
    return std::fclose(out) == 0 ? 0 : 1;
  }
  return usage();
}
