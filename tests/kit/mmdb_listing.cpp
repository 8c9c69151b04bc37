/*
 * Walks a model's ranges and appends a text line for each sampled one to the caller's string. Both
 * entry points share one sampler and one line writer; an IPv6 range is first cut into its exported
 * parts, so it may give no line or two. The text cache lives for one call, so a text that many
 * ranges share is converted once.
 */
#include "tests/kit/mmdb_listing.h"

#include <optional>
#include <vector>

#include "common/lossy_gbk.h"

namespace gazet {
namespace {

// The UTF-8 forms of a pool's texts, each converted when first asked for.
class Utf8Texts {
 public:
  // The slots are sized here, so a text interned later has none, and the pool must outlive this
  // object.
  explicit Utf8Texts(const InternedTexts& pool) : pool_(pool), texts_(pool.entries.size()) {}
  const std::string& of(uint32_t id) {
    if (!texts_[id]) texts_[id] = gbkToUtf8Lossy(pool_.entries[id].text);
    return *texts_[id];
  }

 private:
  const InternedTexts& pool_;
  std::vector<std::optional<std::string>> texts_;
};

// Calls line(r) for every `step`-th record from the first, and for the last.
template <typename Records, typename Line>
void forEachSampled(const Records& records, size_t step, Line line) {
  for (size_t i = 0; i < records.size(); i += step) line(records[i]);
  // With 10 records and a step of 4 the loop visits 0, 4 and 8, and this adds 9; with 9 records it
  // already ended on the last.
  if (!records.empty() && (records.size() - 1) % step != 0) line(records.back());
}

template <typename Models, typename Record, typename Address>
void appendLine(const Models& models, Utf8Texts& utf8, const Record& r, Address first,
                Address last, std::string* out) {
  out->append(listingAddress(first)).append("\t").append(listingAddress(last));
  if (!r.isEmpty) {
    const LocationEntry& l = models.locations.entries[r.locationId];
    out->append("\t").append(utf8.of(l.countryId)).append("\t").append(utf8.of(l.areaId));
  }
  out->push_back('\n');
}

}  // namespace

std::string listingAddress(uint32_t a) {
  return std::to_string(a >> 24) + "." + std::to_string(a >> 16 & 255) + "." + std::to_string(a >> 8 & 255) +
         "." + std::to_string(a & 255);
}

std::string listingAddress(Address6 a) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (int group = 0; group < 8; ++group) {
    const unsigned value = unsigned((group < 4 ? a.high : a.low) >> (48 - 16 * (group % 4))) & 0xFFFF;
    for (int shift = 12; shift >= 0; shift -= 4) {
      // Leading zeros are dropped but the last digit always stays: 0x0db8 gives "db8" and 0 gives
      // "0". Runs of zero groups are not shortened to "::".
      if (value >> shift != 0 || shift == 0) text += kHex[value >> shift & 15];
    }
    if (group != 7) text += ':';
  }
  return text;
}

void appendMmdbListing(const Model& model, std::string* out, size_t step) {
  Utf8Texts utf8(model.texts);
  forEachSampled(model.ranges.records, step, [&](const RangeRecord& r) { appendLine(model, utf8, r, r.start, r.end, out); });
}

void appendMmdbListing(const Model6& model6, std::string* out, size_t step) {
  Utf8Texts utf8(model6.texts);
  forEachSampled(model6.ranges.records, step, [&](const RangeRecord6& r) {
    forEachExportedIpv6Part(r.start, r.end,
                            [&](Address6 first, Address6 last) { appendLine(model6, utf8, r, first, last, out); });
  });
}

}  // namespace gazet
