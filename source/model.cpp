/*
 * Gives texts and pairs of texts small ids: a value seen for the first time gets the next position
 * in its entry list, and the same id from then on. A hash index finds the id, and a comparison
 * with the entry itself confirms it, so equal hashes do not join different values. A location is a
 * pair of text ids, so its texts have to be interned first.
 */
#include "source/model.h"

#include <cstring>

namespace gazet {

// slotCount must be a power of two, as the mask is made from it, and above the number of ids held,
// or the probe for a free slot would not end.
void IdIndex::grow(size_t slotCount) {
  HugePageVector<Slot> old = std::move(slots_);
  slots_.assign(slotCount, Slot{});
  mask_ = slotCount - 1;
  for (const Slot& s : old) {
    if (s.id == kNone) continue;
    size_t i = s.hash & mask_;
    while (slots_[i].id != kNone) i = (i + 1) & mask_;
    slots_[i] = s;
  }
}

void IdIndex::reserve(size_t count) {
  // Keeps the table at most three quarters full: 12 ids fit in 16 slots, while 100 need 256, since
  // 128 * 3 is below 400.
  size_t need = 16;
  while (need * 3 < count * 4) need <<= 1;
  if (need > slots_.size()) grow(need);
}

InternedTexts::InternedTexts(const InternedTexts& other)
    : entries(other.entries), index(other.index), totalBytes(other.totalBytes) {
  // The copied entries still view the other pool's arena; each text is moved to this one's. The
  // index holds only hashes and ids, so it stays valid.
  for (TextEntry& e : entries) e.text = arena.copy(e.text);
}

InternedTexts& InternedTexts::operator=(const InternedTexts& other) {
  if (this != &other) *this = InternedTexts(other);
  return *this;
}

uint64_t hashText(std::string_view text) {
  // A 64-bit multiply-xorshift over 8-byte words; place texts are short.
  uint64_t h = 0x9E3779B97F4A7C15ull ^ text.size();
  const char* p = text.data();
  size_t left = text.size();
  while (left >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
    p += 8;
    left -= 8;
  }
  // The tail is padded with zero bytes; the size in the seed tells "a" from "a" followed by a zero
  // byte.
  uint64_t w = 0;
  if (left != 0) std::memcpy(&w, p, left);  // the empty text may have no bytes at all
  h = (h ^ w) * 0x94D049BB133111EBull;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return h;
}

uint32_t findText(const InternedTexts& pool, std::string_view text) {
  return pool.index.find(hashText(text),
                         [&](uint32_t id) { return pool.entries[id].text == text; });
}

uint32_t internText(InternedTexts& pool, std::string_view text) {
  uint32_t newId = uint32_t(pool.entries.size());
  uint32_t id = pool.index.findOrInsert(
      hashText(text), [&](uint32_t known) { return pool.entries[known].text == text; }, newId);
  // The index already holds newId here, so the entry must follow before the next lookup.
  if (id == newId) {
    pool.entries.push_back(TextEntry{pool.arena.copy(text), -1});
    pool.totalBytes += uint32_t(text.size()) + 1;
  }
  return id;
}

uint32_t internLocation(LocationTable& table, uint32_t countryId, uint32_t areaId) {
  uint64_t key = (uint64_t(countryId) << 32) | areaId;
  uint64_t h = key * 0x9E3779B97F4A7C15ull;
  h ^= h >> 29;
  auto equal = [&](uint32_t id) {
    const LocationEntry& e = table.entries[id];
    return e.countryId == countryId && e.areaId == areaId;
  };
  uint32_t newId = uint32_t(table.entries.size());
  uint32_t id = table.index.findOrInsert(h, equal, newId);
  if (id == newId) table.entries.push_back(LocationEntry{countryId, areaId, -1, 0});
  return id;
}

uint32_t internEmptyLocation(Model& model) {
  uint32_t empty = internText(model.texts, std::string_view());
  return internLocation(model.locations, empty, empty);
}

}  // namespace gazet
