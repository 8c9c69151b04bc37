/*
 * Builds values bottom up and writes them on request. A map or array is made from the ids of its
 * children, which therefore exist first, so the recursion in put comes to an end. store writes a
 * value that has no offset yet; the children inside it go through putOrPoint, which chooses
 * between a pointer and a fresh copy. values_ and offsets_ run in parallel, indexed by id.
 */
#include "export/mmdb_data.h"

#include <algorithm>

namespace gazet {
namespace {

uint64_t hashChildren(uint8_t kind, std::span<const uint32_t> children) {
  std::string_view words(reinterpret_cast<const char*>(children.data()), children.size_bytes());
  // The kind goes into the top byte, so a map and an array over the same ids hash differently.
  return hashText(words) ^ (uint64_t(kind) << 56);
}

}  // namespace

MmdbDataSection::ValueId MmdbDataSection::add(Value v) {
  values_.push_back(v);
  offsets_.push_back(kNotStored);
  return ValueId(values_.size() - 1);
}

MmdbDataSection::ValueId MmdbDataSection::string(std::string_view utf8) {
  if (utf8.size() > kMmdbMaxFieldSize) tooLarge_ = true;
  uint32_t textId = internText(strings_, utf8);
  // Text ids are dense, so an id past the end is new and its value lands at that very index.
  if (textId < stringValues_.size()) return stringValues_[textId];
  ValueId id = add(Value{Kind::kString, textId, uint32_t(utf8.size())});
  stringValues_.push_back(id);
  return id;
}

MmdbDataSection::ValueId MmdbDataSection::composite(Kind kind, std::span<const uint32_t> children) {
  // The index records this id before the value exists, so the add() below must be the next one, or
  // the id would name another value.
  const uint32_t newId = uint32_t(values_.size());
  const uint32_t id = composites_.findOrInsert(
      hashChildren(uint8_t(kind), children),
      [&](uint32_t known) {
        const Value& v = values_[known];
        return v.kind == kind && v.count == children.size() &&
               std::equal(children.begin(), children.end(), children_.begin() + std::ptrdiff_t(v.first));
      },
      newId);
  if (id != newId) return id;
  const uint32_t first = uint32_t(children_.size());
  children_.insert(children_.end(), children.begin(), children.end());
  return add(Value{kind, first, uint32_t(children.size())});
}

MmdbDataSection::ValueId MmdbDataSection::map(std::span<const Pair> pairs) {
  pairChildren_.clear();
  for (const Pair& p : pairs) {
    pairChildren_.push_back(p.key);
    pairChildren_.push_back(p.value);
  }
  return composite(Kind::kMap, pairChildren_);
}

MmdbDataSection::ValueId MmdbDataSection::array(std::span<const ValueId> items) {
  return composite(Kind::kArray, items);
}

uint64_t MmdbDataSection::store(ValueId value) {
  if (offsets_[value] == kNotStored) put(value);
  return offsets_[value];
}

void MmdbDataSection::put(ValueId id) {
  const Value v = values_[id];
  // Noted before the bytes go out, so it points at the control byte. A later copy moves it to the
  // newer bytes.
  offsets_[id] = bytes_.size();
  if (bytes_.size() >= kMmdbMaxDataSize) tooLarge_ = true;
  switch (v.kind) {
    case Kind::kString:
      appendMmdbString(bytes_, strings_.entries[v.first].text);
      return;
    case Kind::kMap:
      appendMmdbControl(bytes_, MmdbType::kMap, v.count / 2);
      break;
    case Kind::kArray:
      appendMmdbControl(bytes_, MmdbType::kArray, v.count);
      break;
  }
  for (uint32_t i = 0; i < v.count; ++i) putOrPoint(children_[v.first + i]);
}

// A pointer may not lead to another pointer: offsets_ only holds places
// where a value's own bytes lie. An empty map or array (one byte) and a
// string no longer than a pointer are copied; anything else longer is
// pointed at.
void MmdbDataSection::putOrPoint(ValueId id) {
  const uint64_t at = offsets_[id];
  if (at != kNotStored && !tooLarge_) {
    const Value& v = values_[id];
    const size_t copySize = v.kind == Kind::kString ? mmdbStringSize(v.count) : (v.count == 0 ? 1 : SIZE_MAX);
    // At offset 100 a pointer takes 2 bytes and a two-letter string 3, so it is pointed at; at
    // offset 3000 both take 3 and the string is copied.
    if (mmdbPointerSize(at) < copySize) {
      appendMmdbPointer(bytes_, at);
      return;
    }
  }
  put(id);
}

}  // namespace gazet
