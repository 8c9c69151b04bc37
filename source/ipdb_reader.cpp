#include "source/ipdb_reader.h"

#include <string>

#include "common/compiler.h"
#include "common/lossy_gbk.h"
#include "source/ipdb_format.h"
#include "source/ipdb_place.h"
#include "source/ipdb_trie.h"
#include "source/offset_memo.h"
#include "source/range_walk.h"

namespace gazet {
namespace {

constexpr const char* kTooManyTexts = "texts past a 32-bit byte count";

// What the walks share: the file, the converter and the details.
struct IpdbInput {
  IpdbInput(ByteSpan bytes, const IpdbHeader& h, PlaceDetails* placeDetails)
      : file(bytes), header(h), details(placeDetails) {}

  ByteSpan file;
  const IpdbHeader& header;
  PlaceDetails* details;
  LossyGbk converter;
  uint32_t replaced = 0;  // characters that became "?"
  std::string gbk;        // room for a converted text, kept from text to text
};

// The id of a field text in the details' pool; false when the pool's 32-bit
// byte count cannot take it.
bool detailTextId(InternedTexts& pool, std::string_view text, uint32_t* id) {
  if (uint64_t(pool.totalBytes) + text.size() + 1 > UINT32_MAX &&
      findText(pool, text) == IdIndex::kNone) {
    return false;
  }
  *id = internText(pool, text);
  return true;
}

// The id of a place with these fields, adding it when it is new.
bool placeId(PlaceDetails& details, const IpdbFields& fields, uint32_t* id) {
  PlaceFields ids{};
  uint64_t hash = 0x9E3779B97F4A7C15ull;
  for (uint32_t f = 0; f < kPlaceFieldCount; ++f) {
    if (!detailTextId(details.texts, fields[f], &ids[f])) return false;
    hash = (hash ^ ids[f]) * 0xBF58476D1CE4E5B9ull;
    hash ^= hash >> 31;
  }
  const uint32_t newId = uint32_t(details.places.size());
  *id = details.placeIndex.findOrInsert(
      hash, [&](uint32_t known) { return details.places[known] == ids; }, newId);
  if (*id == newId) details.places.push_back(ids);
  return true;
}

// Adds a detail range behind the others, or extends the last one.
template <typename Ranges, typename Address>
void addDetailRange(Ranges& ranges, Address start, Address end, uint32_t locationId,
                    uint32_t place) {
  if (!ranges.empty()) {
    auto& back = ranges.back();
    if (back.locationId == locationId && back.placeId == place && nextAddress(back.end) == start) {
      back.end = end;
      return;
    }
  }
  ranges.push_back({start, end, locationId, place});
}

// Memos by data offset, looked up once per run: dense, so that more of them
// stays in the caches.
template <typename Value>
using DatumMemo = OffsetMemo<Value, 2, 75>;

// One model's share of the walk: the leaves it is given become runs, the
// runs ranges of the model (and of the details, when asked for).
template <typename ModelType, typename DetailRanges>
class ModelFeed {
 public:
  using Address = typename RangeWalk<ModelType>::Address;

  ModelFeed(IpdbInput* input, ModelType* model, std::string_view discardText, Address firstGapStart,
            DetailRanges* detailRanges)
      : input_(input), walk_(model, discardText, firstGapStart), detailRanges_(detailRanges) {
    open_.child = input->header.nodeCount;
    runs_.reserve(kBatch);
  }

  // Room for a walk of `leaves` leaves at most, the memos' and indexes' as
  // the real data fills them (one datum in about 14 leaves, one place in
  // 4 data), so that few of them grow; a table that outgrows its room
  // still grows.
  void reserve(size_t leaves, ModelType* model) {
    places_.reserve(leaves / 16);
    converted_.reserve(leaves / 64);
    model->texts.index.reserve(leaves / 128);
    model->locations.index.reserve(leaves / 64);
  }

  // A leaf of the walk, in address order; the no-data value ends a run.
  const char* leaf(Address first, Address last, uint32_t child) {
    if (open_.child == child && nextAddress(open_.last) == first) {
      open_.last = last;
      return nullptr;
    }
    const char* stop = nullptr;
    if (open_.child != input_->header.nodeCount) {
      runs_.push_back(open_);
      if (runs_.size() == kBatch) stop = addRuns();
    }
    open_ = Run{first, last, child};
    return stop;
  }

  // Ends the walk: the last runs, then the counts.
  const char* finish(bool fillToTop) {
    if (const char* stop = leaf(Address{}, Address{}, input_->header.nodeCount)) return stop;
    if (const char* stop = addRuns()) return stop;
    if (fillToTop) walk_.fillToTop();
    walk_.finish();
    return nullptr;
  }

  bool empty() const { return ranges_ == 0; }
  uint32_t discardMatches() const { return walk_.discardMatches(); }

 private:
  struct Run {
    Address first{}, last{};
    uint32_t child = 0;  // the no-data value: no run
  };

  // Runs are gathered and added in batches. Most of a run's time is spent
  // waiting for memory: the memo's slot of its datum and, for a datum met
  // for the first time, the datum itself and the slot of its place. In a
  // batch each is asked for some runs ahead of the run that needs it. Only
  // adding a run changes anything, in order, so a run prepared ahead finds
  // what the runs before it added when it is added.
  static constexpr size_t kBatch = 1024;
  static constexpr size_t kSlotAhead = 32;   // the memo's slot
  static constexpr size_t kDatumAhead = 16;  // the memo's answer, and the datum when it has none
  static constexpr size_t kKeyAhead = 6;     // the datum's place key, and its slot
  static constexpr uint32_t kUnknown = IdIndex::kNone;

  // A datum's place key, made ahead: country, tab, area (UTF-8).
  struct Key {
    bool made = false;
    std::string text;
    size_t countryLength = 0;
    uint64_t hash = 0;
  };

  uint32_t offsetOf(const Run& run) const { return run.child - input_->header.nodeCount; }

  // packPlace of a run's datum, when the memo has it; else the datum is
  // asked for.
  uint32_t probe(const Run& run) const {
    const uint32_t offset = offsetOf(run);
    if (const uint32_t* known = places_.find(offset)) return *known;
    const IpdbHeader& h = input_->header;
    // A datum is some tens of bytes: its first two lines.
    if (uint64_t(offset) + 2 <= h.dataSize) {
      const uint8_t* datum = input_->file.data() + h.dataOffset + offset;
      GAZET_PREFETCH(datum);
      GAZET_PREFETCH(datum + 64);
    }
    return kUnknown;
  }

  // The key of the place of a datum whose fields are `fields`.
  static void makeKey(const IpdbFields& fields, Key* key) {
    key->made = true;
    ipdbCountryText(fields, &key->text);
    key->countryLength = key->text.size();
    key->text.push_back('\t');
    key->text.append(ipdbAreaText(fields));
    key->hash = hashText(key->text);
  }

  const char* addRuns() {
    const size_t n = runs_.size();
    for (size_t i = 0; i < n && i < kSlotAhead; ++i) places_.prefetch(offsetOf(runs_[i]));
    for (size_t i = 0; i < n && i < kDatumAhead; ++i) probed_[i] = probe(runs_[i]);
    for (size_t i = 0; i < n; ++i) {
      if (i + kSlotAhead < n) places_.prefetch(offsetOf(runs_[i + kSlotAhead]));
      if (i + kDatumAhead < n) probed_[i + kDatumAhead] = probe(runs_[i + kDatumAhead]);
      if (i + kKeyAhead < n && probed_[i + kKeyAhead] == kUnknown) {
        IpdbFields fields;
        Key& key = keys_[(i + kKeyAhead) % kKeys];
        if (readIpdbFields(input_->file, input_->header, runs_[i + kKeyAhead].child, &fields) ==
            nullptr) {
          makeKey(fields, &key);
          converted_.prefetch(key.hash);
        }
      }
      Key& key = keys_[i % kKeys];
      const char* stop = addRun(runs_[i], probed_[i], &key);
      key.made = false;
      if (stop != nullptr) return stop;
    }
    runs_.clear();
    return nullptr;
  }

  const char* addRun(const Run& run, uint32_t packed, Key* key) {
    uint32_t detailId = 0;
    if (const char* stop = placeOf(run, &packed, &detailId, key)) return stop;
    const WalkPlace place = unpackPlace(packed);
    // A tree gives its leaves in order, each once.
    if (walk_.add(run.first, run.last, place) != WalkStep::kAdded) return "leaves out of order";
    ++ranges_;
    if (detailRanges_ != nullptr) {
      addDetailRange(*detailRanges_, run.first, run.last, place.locationId, detailId);
    }
    return nullptr;
  }

  // What the run's datum became (`packed` holds what the memo said when
  // probed, `key` what was made ahead), made at its first run.
  const char* placeOf(const Run& run, uint32_t* packed, uint32_t* detailId, Key* key) {
    const uint32_t offset = offsetOf(run);
    if (*packed == kUnknown) {
      if (const uint32_t* known = places_.find(offset)) *packed = *known;
    }
    if (*packed != kUnknown) {
      if (detailRanges_ != nullptr) *detailId = *detailIds_.find(offset);
      return nullptr;
    }
    // A key is made ahead only of a sound datum; the details want the
    // fields again.
    IpdbFields fields;
    if (!key->made || detailRanges_ != nullptr) {
      if (const char* bad = readIpdbFields(input_->file, input_->header, run.child, &fields))
        return bad;
      if (!key->made) makeKey(fields, key);
    }
    *packed = converted_.find(key->text, key->hash);
    if (*packed == kUnknown) {
      const std::string_view text = key->text;
      uint32_t countryId = 0, areaId = 0;
      if (!textId(text.substr(0, key->countryLength), &countryId) ||
          !textId(text.substr(key->countryLength + 1), &areaId)) {
        return kTooManyTexts;
      }
      *packed = packPlace(walk_.place(countryId, areaId));
      if (!converted_.add(text, key->hash, *packed)) return kTooManyTexts;
    }
    places_.insert(offset, *packed);
    if (detailRanges_ != nullptr) {
      if (!placeId(*input_->details, fields, detailId)) return kTooManyTexts;
      detailIds_.insert(offset, *detailId);
    }
    return nullptr;
  }

  // The walk's id of a UTF-8 text, converted to GBK.
  bool textId(std::string_view utf8, uint32_t* id) {
    IpdbInput& in = *input_;
    in.gbk.clear();
    in.replaced += in.converter.append(utf8, &in.gbk);
    return walk_.textId(in.gbk, id);
  }

  IpdbInput* input_;
  RangeWalk<ModelType> walk_;
  ConvertedPlaces converted_;
  DetailRanges* detailRanges_;
  DatumMemo<uint32_t> places_;        // packPlace of the model's place
  DatumMemo<uint32_t> detailIds_;     // the details' place, when they are asked for
  Run open_;                          // the run the leaves extend
  std::vector<Run> runs_;             // closed runs, not yet added
  uint32_t probed_[kBatch];           // what the memo said of each, when probed
  static constexpr size_t kKeys = 8;  // more than kKeyAhead: the keys made ahead
  Key keys_[kKeys];
  uint32_t ranges_ = 0;  // runs handed to the walk
};

using Ipv4Feed = ModelFeed<Model, HugePageVector<DetailRange>>;
using Ipv6Feed = ModelFeed<Model6, HugePageVector<DetailRange6>>;

const char* walkIpv4(IpdbInput& in, Ipv4Feed& feed) {
  const uint32_t root = ipdbIpv4Root(in.file, in.header);
  if (in.header.hasV4Node && in.header.v4Node != root) return "v4node disagrees with the trie";
  const char* bad = walkIpdbTrie<uint32_t>(
      in.file, in.header, root,
      [&feed](uint32_t first, uint32_t last, uint32_t child) {
        return feed.leaf(first, last, child);
      },
      [](uint32_t, unsigned) { return false; });
  return bad != nullptr ? bad : feed.finish(false);
}

// The whole trie but the IPv4 subtree, which is no data here: the IPv4
// model answers those addresses.
const char* walkIpv6(IpdbInput& in, Ipv6Feed& feed) {
  const uint32_t noData = in.header.nodeCount;
  // A leaf above the subtree holds the whole of it.
  const auto leaf = [&feed, noData](Address6 first, Address6 last, uint32_t child) -> const char* {
    if (last < kMappedFirst || kMappedLast < first) return feed.leaf(first, last, child);
    const char* stop = nullptr;
    if (first < kMappedFirst) stop = feed.leaf(first, predecessor(kMappedFirst), child);
    if (stop == nullptr) stop = feed.leaf(kMappedFirst, kMappedLast, noData);
    if (stop == nullptr && kMappedLast < last)
      stop = feed.leaf(successor(kMappedLast), last, child);
    return stop;
  };
  const auto ipv4Subtree = [](Address6 prefix, unsigned depth) {
    return depth == kIpdbIpv4Depth && prefix == kMappedFirst;
  };
  const char* bad = walkIpdbTrie<Address6>(in.file, in.header, 0, leaf, ipv4Subtree);
  return bad != nullptr ? bad : feed.finish(true);
}

// Room for the IPv4 walk: a tree of n nodes has at most n + 1 leaves, so
// at most that many runs. Room that stays unused costs address space, not
// memory.
void reserveRoom(const IpdbHeader& h, Model* model, Ipv4Feed* feed) {
  const size_t leaves = size_t(h.nodeCount) + 1;
  model->ranges.records.reserve(leaves);
  model->texts.entries.reserve(leaves);
  model->locations.entries.reserve(leaves);
  feed->reserve(leaves, model);
}

}  // namespace

SourceOutcome readIpdb(ByteSpan file, const std::string& inputPath, const SourceRequest& request,
                       Model* model) {
  SourceOutcome outcome;
  outcome.format = SourceFormat::kIpdb;
  outcome.path = inputPath;
  IpdbHeader header;
  outcome.status = decodeIpdbHeader(file, &header, &outcome.detail);
  if (outcome.status != SourceStatus::kRead) return outcome;
  if ((header.ipVersion & kIpdbIpv4Data) == 0) {
    outcome.status = SourceStatus::kNoIpv4;
    return outcome;
  }
  IpdbInput in(file, header, request.details);
  const auto damaged = [&outcome](const char* why) {
    outcome.status = SourceStatus::kDamaged;
    outcome.detail = why;
    return outcome;
  };
  Ipv4Feed v4(&in, model, request.discardText, 1,
              request.details != nullptr ? &request.details->ranges4 : nullptr);
  reserveRoom(header, model, &v4);
  if (const char* bad = walkIpv4(in, v4)) return damaged(bad);
  if (v4.empty()) {
    outcome.status = SourceStatus::kNoIpv4;
    return outcome;
  }
  outcome.validCount = model->ranges.validCount;
  outcome.discardMatches = v4.discardMatches();
  if (request.model6 != nullptr || request.details != nullptr) {
    Model6 unasked;  // the details' IPv6 ranges name locations of a model6
    Model6* model6 = request.model6 != nullptr ? request.model6 : &unasked;
    Ipv6Feed v6(&in, model6, request.discardText, Address6{},
                request.details != nullptr ? &request.details->ranges6 : nullptr);
    if ((header.ipVersion & kIpdbIpv6Data) != 0) {
      if (const char* bad = walkIpv6(in, v6)) return damaged(bad);
    } else if (const char* bad = v6.finish(true)) {
      return damaged(bad);
    }
    outcome.discardMatches += v6.discardMatches();
  }
  outcome.replacedCharacters = in.replaced;
  return outcome;
}

}  // namespace gazet
