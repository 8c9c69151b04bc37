// A small open-addressing map from a file offset to what the walk made of
// the bytes there. QQwry files share location parts and texts through
// redirects, so most entries of a real file lead to an offset the walk has
// already decoded and interned; remembering the offset spares decoding,
// hashing and comparing the texts again.
#pragma once

#include <cstdint>

#include "common/huge_page_allocator.h"

namespace gazet {

template <typename Value>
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

  // `offset` must be absent; file offsets here are below 2^32 - 1.
  void insert(uint32_t offset, const Value& value) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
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

  // Four times the slots at each step: every table is a fresh block whose
  // pages all fault in, and fewer, larger steps take fewer of them (a real
  // database's memos reach their size in three steps instead of six). The
  // room follows what the walk meets, never what a header promises.
  void grow() {
    HugePageVector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 4, Slot{});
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
