// Writes the data of a gazet.dat in the forms of the peers that the lookup
// and open benchmarks measure beside it, so that every engine answers the
// same ranges with the same texts:
//
//   peer_files_tool xdb GAZET.dat OUT.xdb
//       an ip2region xdb (structure 2.0, IPv4): a 256-byte header, the
//       vector index of 256 x 256 (first, end) pointers into the segment
//       index, each distinct region once, then the segment index of 14-byte
//       entries (start, end, region length, region pointer; little-endian),
//       split at every /16 as its makers split them. A region is the
//       country text, '|', the area text (GBK bytes).
//   peer_files_tool ranges GAZET.dat OUT.txt
//       one line a range: first and last address (numbers), the country
//       and the area text (GBK), tab-separated; what bench/make_mmdb.pl
//       turns into a MaxMind DB.
//
// The ranges are the intervals the library's table holds: every address
// in one has the same answer, and no two neighbours share one.
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/coding.h"
#include "common/file_output.h"
#include "library/loaded_data.h"

namespace gazet {
namespace {

struct Range {
  uint32_t first = 0, last = 0;
  std::string country, area;
};

bool readRanges(const char* path, std::vector<Range>* out) {
  LoadedData data;
  const LoadStatus status = loadGazetData(path, &data);
  if (status != LoadStatus::kLoaded) {
    std::fprintf(stderr, "%s: %s\n", path, loadStatusName(status));
    return false;
  }
  uint64_t at = 0;
  while (at <= 0xFFFFFFFF) {
    gazet_answer a;
    data.table.find(uint32_t(at), true, &a);
    out->push_back({a.first, a.last, std::string(a.country, a.country_length),
                    std::string(a.area, a.area_length)});
    at = uint64_t(a.last) + 1;
  }
  return true;
}

constexpr size_t kHeaderSize = 256;
constexpr size_t kVectorEntrySize = 8;
constexpr size_t kVectorSize = 256 * 256 * kVectorEntrySize;
constexpr size_t kSegmentSize = 14;

Bytes xdbOf(const std::vector<Range>& ranges) {
  Bytes out(kHeaderSize + kVectorSize, 0);
  putU16(out.data(), 2);      // structure 2.0
  putU16(out.data() + 2, 1);  // vector index policy
  std::unordered_map<std::string, uint32_t> regionAt;
  std::vector<std::string> regions;
  regions.reserve(ranges.size());
  for (const Range& r : ranges) {
    std::string region = r.country + "|" + r.area;
    if (regionAt.emplace(region, uint32_t(out.size())).second) out.insert(out.end(), region.begin(), region.end());
    regions.push_back(std::move(region));
  }
  const size_t firstSegment = out.size();
  for (size_t i = 0; i < ranges.size(); ++i) {
    // Pieces of the range inside one /16 each.
    uint64_t from = ranges[i].first;
    while (from <= ranges[i].last) {
      const uint64_t to = std::min<uint64_t>(ranges[i].last, from | 0xFFFF);
      const size_t at = out.size();
      out.resize(at + kSegmentSize);
      putU32(out.data() + at, uint32_t(from));
      putU32(out.data() + at + 4, uint32_t(to));
      putU16(out.data() + at + 8, uint16_t(regions[i].size()));
      putU32(out.data() + at + 10, regionAt[regions[i]]);
      uint8_t* vector = out.data() + kHeaderSize + (from >> 16) * kVectorEntrySize;
      if (getU32(vector) == 0) putU32(vector, uint32_t(at));
      putU32(vector + 4, uint32_t(at + kSegmentSize));
      from = to + 1;
    }
  }
  putU32(out.data() + 8, uint32_t(firstSegment));
  putU32(out.data() + 12, uint32_t(out.size() - kSegmentSize));
  return out;
}

Bytes listingOf(const std::vector<Range>& ranges) {
  std::string text;
  for (const Range& r : ranges) {
    text += std::to_string(r.first) + "\t" + std::to_string(r.last) + "\t" + r.country + "\t" + r.area + "\n";
  }
  return Bytes(text.begin(), text.end());
}

}  // namespace
}  // namespace gazet

int main(int argc, char** argv) {
  using namespace gazet;
  if (argc != 4 || (std::strcmp(argv[1], "xdb") != 0 && std::strcmp(argv[1], "ranges") != 0)) {
    std::fprintf(stderr, "usage: peer_files_tool xdb|ranges GAZET.dat OUT\n");
    return 2;
  }
  std::vector<Range> ranges;
  if (!readRanges(argv[2], &ranges)) return 1;
  const Bytes file = std::strcmp(argv[1], "xdb") == 0 ? xdbOf(ranges) : listingOf(ranges);
  const OutputResult written = writeWholeFile(argv[3], ByteSpan(file));
  if (!written.ok()) {
    std::fprintf(stderr, "%s: %s\n", argv[3], std::strerror(written.error));
    return 1;
  }
  std::printf("%s: %zu ranges, %zu bytes\n", argv[3], ranges.size(), file.size());
  return 0;
}
