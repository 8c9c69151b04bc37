// Arbitrary bytes as a QQwry file: the header check and the walk must turn
// down what is damaged without reading outside the file, and a walk that
// succeeds must leave a model that holds together. Every input is walked
// twice, the second time with a discard text (a text of the first model,
// or bytes of the input when there is none), which changes texts but never
// whether the walk succeeds.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "fuzz/fuzz_support.h"
#include "source/model.h"
#include "source/qqwry_format.h"
#include "source/source_image.h"
#include "source/source_reader.h"

namespace gazet {
namespace {

using fuzz::require;

constexpr uint32_t kTopAddress = 0xFFFFFFFF;

// Exactly the input's bytes, so that a read past the end is caught.
SourceImage imageOf(const uint8_t* data, size_t size) {
  return sourceImageOf(ByteSpan(data, size));
}

// What the walk must make of a raw text: spaces trimmed at both ends, then
// the empty text when it equals the discard text.
std::string_view expectedText(std::string_view raw, std::string_view discard) {
  size_t first = 0, last = raw.size();
  while (first < last && raw[first] == ' ') ++first;
  while (last > first && raw[last - 1] == ' ') --last;
  raw = raw.substr(first, last - first);
  if (!discard.empty() && raw == discard) return {};
  return raw;
}

void checkPools(const Model& m, std::string_view discard) {
  const auto& texts = m.texts.entries;
  uint64_t total = 0;
  for (uint32_t id = 0; id < texts.size(); ++id) {
    std::string_view t = texts[id].text;
    total += t.size() + 1;
    require(findText(m.texts, t) == id, "text pool: a text is not found under its own id", id);
    require(t.find('\0') == std::string::npos, "text pool: a text holds a zero byte", id);
    require(t.empty() || (t.front() != ' ' && t.back() != ' '), "text pool: untrimmed text", id);
  }
  require(total == m.texts.totalBytes, "text pool: totalBytes is not the sum of length + 1", total);
  if (!discard.empty()) {
    require(findText(m.texts, discard) == IdIndex::kNone, "text pool: holds the discard text");
  }
  std::set<std::pair<uint32_t, uint32_t>> pairs;
  for (uint32_t id = 0; id < m.locations.entries.size(); ++id) {
    const LocationEntry& e = m.locations.entries[id];
    require(e.countryId < texts.size() && e.areaId < texts.size(), "location: text id out of range", id);
    require(pairs.emplace(e.countryId, e.areaId).second, "location: the same pair twice", id);
  }
}

void checkRecords(const Model& m) {
  const auto& records = m.ranges.records;
  const auto& texts = m.texts.entries;
  require(!records.empty(), "range table: empty after a walk of at least two entries");
  for (size_t k = 0; k < records.size(); ++k) {
    const RangeRecord& r = records[k];
    require(r.start <= r.end, "range table: start above end", k);
    if (k > 0) {
      const RangeRecord& prev = records[k - 1];
      require(prev.end != kTopAddress && r.start == prev.end + 1, "range table: hole or overlap", k);
      // The walk appends a gap record behind whatever came before it, so an
      // empty record can be followed by a gap; any other equal neighbours
      // should have been merged.
      require(r.locationId != prev.locationId || (r.isEmpty && prev.isEmpty),
              "range table: equal neighbours", k);
    }
    require(r.locationId < m.locations.entries.size(), "range table: location id out of range", k);
    const LocationEntry& loc = m.locations.entries[r.locationId];
    bool emptyPair = texts[loc.countryId].text.empty() && texts[loc.areaId].text.empty();
    require(r.isEmpty == emptyPair, "range table: isEmpty is not the empty pair", k);
  }
}

// Decodes every index entry again, without the walk's memos, and checks that
// the record holding its range carries its trimmed and filtered texts. The
// entries that begin a record of their own are those not merged away:
// validCount of them. A record that holds no entry's start is a gap.
void checkAgainstEntries(ByteSpan bytes, std::string_view discard, const Model& m) {
  const auto& records = m.ranges.records;
  QqwryHeader header;
  require(decodeQqwryHeader(bytes, &header), "a walked file fails the header check");
  std::vector<bool> holdsEntry(records.size(), false), beginsWithEntry(records.size(), false);
  uint32_t beginsRecord = 0;
  for (uint32_t i = 0; i < header.entryCount; ++i) {
    QqwryEntry e;
    require(decodeQqwryEntry(bytes, header.entryOffset(i), &e) == EntryStatus::kOk,
            "a walked entry does not decode", i);
    auto after = std::upper_bound(records.begin(), records.end(), e.start,
                                  [](uint32_t a, const RangeRecord& r) { return a < r.start; });
    require(after != records.begin(), "an entry starts before the first record", i);
    const RangeRecord& r = *(after - 1);
    require(r.start <= e.start && e.end <= r.end, "an entry's range is not inside one record", i);
    require(countryText(m, r) == expectedText(e.country, discard),
            "a record's country text is not its entry's", i);
    require(areaText(m, r) == expectedText(e.area, discard),
            "a record's area text is not its entry's", i);
    const size_t k = size_t(after - 1 - records.begin());
    holdsEntry[k] = true;
    if (r.start == e.start) {
      ++beginsRecord;
      beginsWithEntry[k] = true;
    }
  }
  require(beginsRecord == m.ranges.validCount, "validCount is not the entries left after merges",
          m.ranges.validCount);
  for (size_t k = 0; k < records.size(); ++k) {
    require(holdsEntry[k] || records[k].isEmpty, "a record without an entry is no gap", k);
    if (k > 0 && records[k].locationId == records[k - 1].locationId) {
      require(!beginsWithEntry[k], "range table: equal neighbours not merged", k);
    }
  }
}

struct Walked {
  bool ok = false;
  Model model;
};

Walked walk(const uint8_t* data, size_t size, std::string_view discard) {
  Walked w;
  SourceImage image = imageOf(data, size);
  w.ok = readSource(image, "fuzz.dat", SourceRequest{discard}, &w.model).ok();
  require(image.data == nullptr && image.size == size, "the walk keeps the image or loses its size");
  if (w.ok) {
    ByteSpan bytes(data, size);
    checkPools(w.model, discard);
    checkRecords(w.model);
    checkAgainstEntries(bytes, discard, w.model);
  }
  return w;
}

// A discard text that matters: one of the texts the first walk found, picked
// by the input's last byte; else a few bytes of the input.
std::string discardFor(const uint8_t* data, size_t size, const Walked& first) {
  if (size == 0) return {};
  std::vector<std::string_view> candidates;
  for (const TextEntry& e : first.model.texts.entries) {
    if (!e.text.empty()) candidates.push_back(e.text);
  }
  if (!candidates.empty()) return std::string(candidates[data[size - 1] % candidates.size()]);
  size_t n = std::min<size_t>(size, 1 + data[size - 1] % 4);
  return std::string(reinterpret_cast<const char*>(data + size - n), n);
}

}  // namespace
}  // namespace gazet

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gazet;
  // The size is a 32-bit count; the loader turns larger files down first.
  if (size > UINT32_MAX) return 0;
  Walked first = walk(data, size, {});
  const std::string discard = discardFor(data, size, first);
  Walked second = walk(data, size, discard);
  // Whether a walk succeeds depends on offsets and addresses, never on texts.
  require(second.ok == first.ok, "the discard text changed whether the walk succeeds");
  if (first.ok) {
    // Discarding only makes locations equal that were different, so the
    // walk merges at least as much; gap records stay the same.
    require(second.model.ranges.validCount <= first.model.ranges.validCount,
            "discarding raised validCount");
    require(second.model.ranges.records.size() <= first.model.ranges.records.size(),
            "discarding added records");
  }
  return 0;
}
