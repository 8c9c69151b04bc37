// The data section of a MaxMind DB file: values are made first (strings,
// maps, arrays, each distinct one once, as a dense id), then stored on
// demand. A stored value that a later value holds again is reached through
// a pointer when the pointer is shorter than a copy, so every distinct map
// and every repeated string longer than a pointer lies in the file once.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <string_view>
#include <vector>

#include "common/coding.h"
#include "export/mmdb_format.h"
#include "source/model.h"

namespace gazet {

class MmdbDataSection {
 public:
  using ValueId = uint32_t;
  struct Pair {
    ValueId key;  // a string value
    ValueId value;
  };

  ValueId string(std::string_view utf8);
  // Pairs in the order they are to be stored.
  ValueId map(std::span<const Pair> pairs);
  ValueId array(std::span<const ValueId> items);

  // The offset of the value in the data section, stored behind the fields
  // so far when it was not stored before.
  uint64_t store(ValueId value);

  const Bytes& bytes() const { return bytes_; }
  Bytes takeBytes() { return std::move(bytes_); }
  // A string or a section too large for the format (pointers reach 4 GiB):
  // what was stored since is not usable.
  bool tooLarge() const { return tooLarge_; }

 private:
  enum class Kind : uint8_t { kString, kMap, kArray };
  struct Value {
    Kind kind;
    uint32_t first;  // kString: the InternedTexts id; otherwise the first child in children_
    uint32_t count;  // children: two a pair for a map
  };
  static constexpr uint64_t kNotStored = UINT64_MAX;

  ValueId composite(Kind kind, std::span<const uint32_t> children);
  ValueId add(Value v);
  void put(ValueId value);  // the value's own bytes, here
  void putOrPoint(ValueId value);

  InternedTexts strings_;
  std::vector<ValueId> stringValues_;  // by InternedTexts id
  std::vector<Value> values_;
  std::vector<uint32_t> children_;
  std::vector<uint32_t> pairChildren_;  // map()'s pairs, flattened
  std::vector<uint64_t> offsets_;  // where each value's bytes lie, or kNotStored
  IdIndex composites_;
  Bytes bytes_;
  bool tooLarge_ = false;
};

}  // namespace gazet
