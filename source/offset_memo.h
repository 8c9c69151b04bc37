// A small open-addressing map from a file offset to what the walk made of
// the bytes there. QQwry files share location parts and texts through
// redirects, so most entries of a real file lead to an offset the walk has
// already decoded and interned; remembering the offset spares decoding,
// hashing and comparing the texts again.
#pragma once

#include <cstdint>

#include "common/compiler.h"
#include "common/huge_page_allocator.h"

namespace gazet {

// The table grows `kGrowth` times when an insert would fill more than
// kMaxLoadPercent of its slots.
template <typename Value, unsigned kGrowth = 4, unsigned kMaxLoadPercent = 50>
class OffsetMemo {
 public:
  const Value* find(uint32_t offset) const {
    if (slots_.empty()) return nullptr;
    for (size_t i = slotOf(offset);; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.offset == offset) return &s.value;
      if (s.offset == kEmpty) return nullptr;
    }
  }

  // Asks for the slot where a find of `offset` begins, ahead of the find.
  void prefetch(uint32_t offset) const {
    if (!slots_.empty()) GAZET_PREFETCH(&slots_[slotOf(offset)]);
  }

  // Room for `count` offsets without growing (a count the file's size
  // bounds: the slots are made at once).
  void reserve(size_t count) {
    size_t slots = 1024;
    while (count * 100 > slots * kMaxLoadPercent) slots *= kGrowth;
    if (slots > slots_.size()) resize(slots);
  }

  // `offset` must be absent; file offsets here are below 2^32 - 1.
  void insert(uint32_t offset, const Value& value) {
    if ((count_ + 1) * 100 > slots_.size() * kMaxLoadPercent) grow();
    size_t i = slotOf(offset);
    while (slots_[i].offset != kEmpty) i = (i + 1) & mask_;
    slots_[i] = Slot{offset, value};
    ++count_;
  }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  struct Slot {
    uint32_t offset = kEmpty;
    Value value{};
  };

  size_t slotOf(uint32_t offset) const {
    return size_t((uint64_t(offset) * 0x9E3779B97F4A7C15ull) >> 32) & mask_;
  }

  // The QQwry walk's memos take four times the slots at each step: every
  // table is a fresh block whose pages all fault in, and fewer, larger steps
  // take fewer of them (a real database's memos reach their size in three
  // steps instead of six). A memo that is looked up far more often than it
  // grows (the ipdb walk's, once per run of leaves) is kept denser, so that
  // more of it stays in the caches. The room follows what the walk meets,
  // or what a caller reserves from a count that the file's size bounds.
  void grow() { resize(slots_.empty() ? 1024 : slots_.size() * kGrowth); }

  void resize(size_t slotCount) {
    HugePageVector<Slot> old = std::move(slots_);
    slots_.assign(slotCount, Slot{});
    mask_ = slots_.size() - 1;
    count_ = 0;
    for (const Slot& s : old) {
      if (s.offset != kEmpty) insert(s.offset, s.value);
    }
  }

  HugePageVector<Slot> slots_;
  size_t mask_ = 0;
  size_t count_ = 0;
};

}  // namespace gazet
