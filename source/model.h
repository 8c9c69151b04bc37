// The in-memory model of one converted database: the address ranges in
// ascending order without holes, every distinct place text once, and every
// distinct (country, area) pair once. Ids are dense and given in first-seen
// order, so an id is also a position. The walk fills it; the writers read it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/compiler.h"
#include "common/huge_page_allocator.h"
#include "source/text_arena.h"

namespace gazet {

// 16 bytes: the table is walked several times and written once per entry of
// the input. A record's position is its index, and its two text ids are
// those of its location (countryIdOf, areaIdOf).
struct RangeRecord {
  uint32_t start = 0;       // first address of the range
  uint32_t end = 0;         // last address, inclusive
  uint32_t locationId = 0;  // LocationTable id of the (country, area) pair
  bool isEmpty = false;     // both texts empty; always true for a gap record
};

inline bool hasPlace(const RangeRecord& r) { return !r.isEmpty; }

struct RangeTable {
  HugePageVector<RangeRecord> records;
  uint32_t validCount = 0;  // entries walked minus entries merged away
};

struct TextEntry {
  std::string_view text;      // GBK bytes in the pool's arena, no terminator; may be empty
  int32_t outputOffset = -1;  // gazet.dat builder: area offset of the inline copy
};

// Open-addressing index from a key to a dense id. The key's equality is
// decided by the caller through `equal(id)`; the table stores ids and hashes.
class IdIndex {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  template <typename Equal>
  uint32_t find(uint64_t hash, Equal equal) const {
    if (slots_.empty()) return kNone;
    uint32_t h = fold(hash);
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.id == kNone) return kNone;
      if (s.hash == h && equal(s.id)) return s.id;
    }
  }
  // Asks for the slot where a find of `hash` begins, ahead of the find.
  void prefetch(uint64_t hash) const {
    if (!slots_.empty()) GAZET_PREFETCH(&slots_[fold(hash) & mask_]);
  }
  // The id of the key when present; otherwise `newId`, inserted for it.
  template <typename Equal>
  uint32_t findOrInsert(uint64_t hash, Equal equal, uint32_t newId) {
    if (isFullFor(count_ + 1)) grow(slots_.empty() ? 16 : slots_.size() * 2);
    uint32_t h = fold(hash);
    size_t i = h & mask_;
    for (;; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.id == kNone) break;
      if (s.hash == h && equal(s.id)) return s.id;
    }
    slots_[i] = Slot{h, newId};
    ++count_;
    return newId;
  }
  void reserve(size_t count);
  size_t size() const { return count_; }

 private:
  static uint32_t fold(uint64_t hash) { return uint32_t(hash ^ (hash >> 32)); }
  // Linear probing stays short up to three quarters full.
  bool isFullFor(size_t count) const { return count * 4 > slots_.size() * 3; }
  struct Slot {
    uint32_t hash = 0;  // the key's hash folded to 32 bits; also picks the slot
    uint32_t id = kNone;
  };
  void grow(size_t slotCount);
  HugePageVector<Slot> slots_;
  size_t mask_ = 0;
  size_t count_ = 0;
};

struct InternedTexts {
  InternedTexts() = default;
  InternedTexts(InternedTexts&&) = default;
  InternedTexts& operator=(InternedTexts&&) = default;
  // A copy keeps its texts in an arena of its own.
  InternedTexts(const InternedTexts& other);
  InternedTexts& operator=(const InternedTexts& other);

  HugePageVector<TextEntry> entries;
  IdIndex index;
  TextArena arena;  // the bytes the entries view
  uint32_t totalBytes = 0;  // sum over entries of length + 1
};

struct LocationEntry {
  uint32_t countryId = 0;     // InternedTexts id of the country text
  uint32_t areaId = 0;        // InternedTexts id of the area text
  int32_t outputOffset = -1;  // gazet.dat builder: head of its latest full record
  int32_t outputFlag = 0;     // gazet.dat builder: 1 when that record inherits from its span
};

// Two pairs are one location exactly when both texts are equal, which, since
// the pool holds each text once, is when both text ids are equal.
struct LocationTable {
  HugePageVector<LocationEntry> entries;
  IdIndex index;
};

struct Model {
  RangeTable ranges;
  InternedTexts texts;
  LocationTable locations;
};

uint64_t hashText(std::string_view text);

// The id of the text, adding it when it is new.
uint32_t internText(InternedTexts& pool, std::string_view text);
// The id of the text, or IdIndex::kNone when the pool does not hold it.
uint32_t findText(const InternedTexts& pool, std::string_view text);
// The id of the pair of texts given by their pool ids, adding it when new.
uint32_t internLocation(LocationTable& table, uint32_t countryId, uint32_t areaId);
// The id of the (empty, empty) location, adding the empty text and the
// location when the walk never met them.
uint32_t internEmptyLocation(Model& model);

inline std::string_view countryText(const Model& m, const LocationEntry& e) {
  return m.texts.entries[e.countryId].text;
}
inline std::string_view areaText(const Model& m, const LocationEntry& e) {
  return m.texts.entries[e.areaId].text;
}

// A range's texts are those of its location.
inline uint32_t countryIdOf(const Model& m, const RangeRecord& r) {
  return m.locations.entries[r.locationId].countryId;
}
inline uint32_t areaIdOf(const Model& m, const RangeRecord& r) {
  return m.locations.entries[r.locationId].areaId;
}
// A walk over the records in order reads each one's location entry, then
// its text entries, then the texts' bytes: three loads that depend on each
// other and land anywhere in megabytes. Called at position k of such a
// walk, this asks for the location entry of the record 48 ahead, the text
// entries of the one 30 ahead and the bytes of the one 15 ahead, each asked
// for at its earlier stage, so that all three are at hand in turn (nearer
// stages come too late: a miss outlasts several short lines). Always
// inlined: GCC takes a function that only prefetches for one without
// effects and drops the calls to it.
GAZET_ALWAYS_INLINE inline void prefetchPlaceAhead(const Model& m, const RangeRecord* records,
                                                      size_t count, size_t k) {
  if (k + 48 < count) GAZET_PREFETCH(&m.locations.entries[records[k + 48].locationId]);
  if (k + 30 < count) {
    const LocationEntry& e = m.locations.entries[records[k + 30].locationId];
    GAZET_PREFETCH(&m.texts.entries[e.countryId]);
    GAZET_PREFETCH(&m.texts.entries[e.areaId]);
  }
  if (k + 15 < count) {
    const LocationEntry& e = m.locations.entries[records[k + 15].locationId];
    GAZET_PREFETCH(m.texts.entries[e.countryId].text.data());
    GAZET_PREFETCH(m.texts.entries[e.areaId].text.data());
  }
}

inline std::string_view countryText(const Model& m, const RangeRecord& r) {
  return countryText(m, m.locations.entries[r.locationId]);
}
inline std::string_view areaText(const Model& m, const RangeRecord& r) {
  return areaText(m, m.locations.entries[r.locationId]);
}

}  // namespace gazet
