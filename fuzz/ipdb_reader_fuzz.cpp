// Arbitrary bytes as an ipdb file (the harness puts the '{' that marks one
// at the fifth byte when the input has none there, so that the reader is
// the ipdb one): the header check, the trie walk and the data must turn
// down what is damaged without reading outside the file, and a read that
// succeeds must leave models that hold together. Every input is read twice:
// as a plain conversion reads it (IPv4 only) and with the IPv6 model and
// the details; the second reads the same IPv4 model, or fails in the part
// only it reads.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "source/model.h"
#include "source/source_reader.h"

namespace gazet {
namespace {

using fuzz::require;

struct Read {
  SourceOutcome outcome;
  Model model;
  Model6 model6;
  PlaceDetails details;
};

void read(const std::vector<uint8_t>& bytes, bool everything, Read* r) {
  SourceImage image = sourceImageOf(ByteSpan(bytes.data(), bytes.size()));
  SourceRequest request;
  if (everything) {
    request.model6 = &r->model6;
    request.details = &r->details;
  }
  r->outcome = readSource(image, "fuzz.ipdb", request, &r->model);
}

void checkTexts(const InternedTexts& pool) {
  uint64_t total = 0;
  for (uint32_t id = 0; id < pool.entries.size(); ++id) {
    const std::string_view t = pool.entries[id].text;
    total += t.size() + 1;
    require(t.find('\0') == std::string_view::npos, "text pool: a text holds a zero byte", id);
    require(findText(pool, t) == id, "text pool: a text is not found under its own id", id);
  }
  require(total == pool.totalBytes, "text pool: totalBytes is not the sum of length + 1");
}

// The table's invariants, for either model: ascending without holes, no
// equal neighbours but empty ones, isEmpty the empty pair.
template <typename ModelType>
void checkModel(const ModelType& m) {
  checkTexts(m.texts);
  const auto& records = m.ranges.records;
  for (size_t k = 0; k < records.size(); ++k) {
    const auto& r = records[k];
    require(r.start <= r.end, "range table: start above end", k);
    if (k > 0) {
      require(records[k - 1].end < r.start && nextAddress(records[k - 1].end) == r.start,
              "range table: hole or overlap", k);
      require(r.locationId != records[k - 1].locationId || (r.isEmpty && records[k - 1].isEmpty),
              "range table: equal neighbours", k);
    }
    require(r.locationId < m.locations.entries.size(), "range table: location id out of range", k);
    const LocationEntry& e = m.locations.entries[r.locationId];
    require(e.countryId < m.texts.entries.size() && e.areaId < m.texts.entries.size(),
            "location: text id out of range", k);
    const bool empty =
        m.texts.entries[e.countryId].text.empty() && m.texts.entries[e.areaId].text.empty();
    require(r.isEmpty == empty, "range table: isEmpty is not the empty pair", k);
    const std::string_view country = m.texts.entries[e.countryId].text;
    require(country.empty() || (country.front() != ' ' && country.back() != ' '),
            "an untrimmed text", k);
  }
  require(m.ranges.validCount <= records.size(), "validCount above the records");
}

template <typename Ranges>
void checkDetailRanges(const Ranges& ranges, const PlaceDetails& d) {
  for (size_t k = 0; k < ranges.size(); ++k) {
    require(ranges[k].start <= ranges[k].end, "details: start above end", k);
    require(k == 0 || ranges[k - 1].end < ranges[k].start, "details: ranges out of order", k);
    require(ranges[k].placeId < d.places.size(), "details: place id out of range", k);
  }
}

}  // namespace
}  // namespace gazet

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gazet;
  std::vector<uint8_t> bytes(data, data + size);
  if (bytes.size() > 4 && bytes[4] != '{') bytes.insert(bytes.begin() + 4, '{');
  Read plain, full;
  read(bytes, false, &plain);
  read(bytes, true, &full);
  if (plain.outcome.ok()) {
    checkModel(plain.model);
    require(!plain.model.ranges.records.empty(), "an IPv4 model without records");
  }
  if (full.outcome.ok()) {
    require(plain.outcome.ok(), "read in full but not for IPv4 alone");
    checkModel(full.model);
    checkModel(full.model6);
    const auto& v6 = full.model6.ranges.records;
    require(!v6.empty() && v6.front().start == Address6{} && v6.back().end == kTopAddress6,
            "the IPv6 model does not cover every address");
    require(full.model.ranges.records.size() == plain.model.ranges.records.size(),
            "the IPv4 model depends on what else is asked for");
    for (size_t k = 0; k < full.model.ranges.records.size(); ++k) {
      require(
          full.model.ranges.records[k].start == plain.model.ranges.records[k].start &&
              full.model.ranges.records[k].locationId == plain.model.ranges.records[k].locationId,
          "the IPv4 model depends on what else is asked for", k);
    }
    checkTexts(full.details.texts);
    checkDetailRanges(full.details.ranges4, full.details);
    checkDetailRanges(full.details.ranges6, full.details);
  } else if (plain.outcome.ok()) {
    require(full.outcome.status == SourceStatus::kDamaged,
            "refused in full for something but damage");
  }
  return 0;
}
