// A map from 64-bit keys to 64-bit values for the table builds, in blocks
// of the library's byte heap: open addressing, grown by doubling. No key
// may be kEmptyKey. Nothing is thrown: a refused block is a false answer.
#pragma once

#include <cstdint>
#include <cstring>

#include "library/owned_bytes.h"

namespace gazet {

class U64Map {
 public:
  static constexpr uint64_t kEmptyKey = UINT64_MAX;

  // The value of `key`, inserted as `fresh` when absent (*inserted then
  // true); nullptr when memory is short. The pointer holds until the next
  // insertion.
  uint64_t* findOrInsert(uint64_t key, uint64_t fresh, bool* inserted) {
    if ((count_ + 1) * 2 > capacity_ && !grow()) return nullptr;
    Slot* s = slotOf(key);
    *inserted = s->key == kEmptyKey;
    if (*inserted) {
      *s = Slot{key, fresh};
      ++count_;
    }
    return &s->value;
  }
  // The value of `key`, or nullptr.
  const uint64_t* find(uint64_t key) const {
    if (capacity_ == 0) return nullptr;
    const Slot* s = const_cast<U64Map*>(this)->slotOf(key);
    return s->key == key ? &s->value : nullptr;
  }
  size_t size() const { return count_; }

 private:
  struct Slot {
    uint64_t key;
    uint64_t value;
  };
  Slot* slots() const { return reinterpret_cast<Slot*>(block_.data.get()); }
  Slot* slotOf(uint64_t key) {
    size_t i = size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & (capacity_ - 1);
    Slot* s = slots();
    while (s[i].key != kEmptyKey && s[i].key != key) i = (i + 1) & (capacity_ - 1);
    return &s[i];
  }
  bool grow() {
    const size_t capacity = capacity_ == 0 ? 1024 : capacity_ * 2;
    OwnedBytes fresh;
    if (!fresh.allocate(capacity * sizeof(Slot))) return false;
    std::memset(fresh.data.get(), 0xFF, capacity * sizeof(Slot));
    OwnedBytes old = static_cast<OwnedBytes&&>(block_);
    const size_t oldCapacity = capacity_;
    block_ = static_cast<OwnedBytes&&>(fresh);
    capacity_ = capacity;
    const Slot* from = reinterpret_cast<const Slot*>(old.data.get());
    for (size_t i = 0; i < oldCapacity; ++i) {
      if (from[i].key != kEmptyKey) *slotOf(from[i].key) = from[i];
    }
    return true;
  }

  OwnedBytes block_;
  size_t capacity_ = 0;
  size_t count_ = 0;
};

}  // namespace gazet
