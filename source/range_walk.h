// What a reader does with each range of its input once it has the range's
// bounds and its two texts, the same for every input format: the texts are
// trimmed and filtered by the discard text, then interned (country, area,
// then the pair); a hole before the range becomes a gap record of the empty
// location; a range that continues the last record with the same location
// extends it; validCount counts the ranges less those merged away. So two
// inputs that give the same ranges and texts give the same model.
//
// The readers feed ranges in ascending order, each once. A reader that
// meets a text or a place again (by a file offset) may keep what textId or
// place answered and hand it in again: the model grows exactly as if the
// texts had come anew.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/address6.h"
#include "source/model.h"
#include "source/model6.h"

namespace gazet {

// Without the leading and trailing spaces (byte 0x20 only).
std::string_view trimSpaces(std::string_view text);

// The bounds arithmetic of the two address widths.
inline uint32_t nextAddress(uint32_t a) { return a + 1; }
inline uint32_t previousAddress(uint32_t a) { return a - 1; }
inline Address6 nextAddress(Address6 a) { return successor(a); }
inline Address6 previousAddress(Address6 a) { return predecessor(a); }
constexpr uint32_t topAddressOf(uint32_t) { return 0xFFFFFFFF; }
constexpr Address6 topAddressOf(Address6) { return kTopAddress6; }

// A location as the walk made it: its id and whether both texts are empty.
struct WalkPlace {
  uint32_t locationId = 0;
  bool isEmpty = false;
};

enum class WalkStep {
  kAdded,
  kOutOfOrder,  // inverted, or not above the last range
};

// ModelType is Model (IPv4) or Model6.
template <typename ModelType>
class RangeWalk {
 public:
  using Record = typename decltype(ModelType::ranges.records)::value_type;
  using Address = decltype(Record::start);

  // `firstGapStart`: where a gap before the first range begins. The IPv4
  // walk takes 1, as if a range had ended at 0 (so a first range that
  // starts at 0 or 1 has no gap before it); the IPv6 walk takes ::.
  RangeWalk(ModelType* model, std::string_view discardText, Address firstGapStart)
      : model_(model), discardText_(discardText), gapStart_(firstGapStart) {}

  // The pool id of a raw text, trimmed and filtered. False when the text is
  // new and the pool's 32-bit byte count cannot take it: each text of a
  // sound file is stored once, so its texts add up to less than the file.
  bool textId(std::string_view text, uint32_t* id) {
    text = trimSpaces(text);
    if (!discardText_.empty() && text == discardText_) {
      text = std::string_view();
      ++discardMatches_;
    }
    InternedTexts& pool = model_->texts;
    if (uint64_t(pool.totalBytes) + text.size() + 1 > UINT32_MAX &&
        findText(pool, text) == IdIndex::kNone) {
      return false;
    }
    *id = internText(pool, text);
    return true;
  }

  // The location of two texts that textId answered for, country first.
  WalkPlace place(uint32_t countryId, uint32_t areaId) {
    const auto& texts = model_->texts.entries;
    return WalkPlace{internLocation(model_->locations, countryId, areaId),
                     texts[countryId].text.empty() && texts[areaId].text.empty()};
  }

  // Adds the range [start, end] behind the ranges so far.
  WalkStep add(Address start, Address end, WalkPlace place) {
    auto& records = model_->ranges.records;
    // The first range is held to its own bounds too: an inverted first range
    // would leave the table unsorted.
    if (start > end || (!records.empty() && records.back().end >= start)) {
      return WalkStep::kOutOfOrder;
    }
    ++ranges_;
    if (gapPossible_ && start > gapStart_) {
      records.push_back(Record{gapStart_, previousAddress(start), emptyLocation(), true});
    }
    gapPossible_ = end != topAddressOf(end);
    gapStart_ = nextAddress(end);
    if (!records.empty() && records.back().locationId == place.locationId &&
        records.back().end == previousAddress(start)) {
      records.back().end = end;
      ++merges_;
    } else {
      records.push_back(Record{start, end, place.locationId, place.isEmpty});
    }
    return WalkStep::kAdded;
  }

  // A gap record from the last range to the top address, where one is
  // missing (the IPv6 walk covers the whole space; the IPv4 walk, as its
  // inputs, ends with the last range).
  void fillToTop() {
    if (gapPossible_) {
      model_->ranges.records.push_back(
          Record{gapStart_, topAddressOf(gapStart_), emptyLocation(), true});
      gapPossible_ = false;
    }
  }

  // Sets validCount; the walk is complete.
  void finish() { model_->ranges.validCount = ranges_ - merges_; }

  uint32_t discardMatches() const { return discardMatches_; }

 private:
  // The (empty, empty) location, interned when the first gap needs it: the
  // empty text twice, then the pair.
  uint32_t emptyLocation() {
    if (emptyLocation_ == IdIndex::kNone) {
      uint32_t countryId = internText(model_->texts, std::string_view());
      uint32_t areaId = internText(model_->texts, std::string_view());
      emptyLocation_ = internLocation(model_->locations, countryId, areaId);
    }
    return emptyLocation_;
  }

  ModelType* model_;
  std::string_view discardText_;
  Address gapStart_;          // where a gap before the next range would begin
  bool gapPossible_ = true;   // false after a range that ends at the top address
  uint32_t ranges_ = 0;       // ranges added
  uint32_t merges_ = 0;       // ranges that extended the record before them
  uint32_t discardMatches_ = 0;
  uint32_t emptyLocation_ = IdIndex::kNone;
};

}  // namespace gazet
