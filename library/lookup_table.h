// The form of a gazet.dat image that lookups run on. Built once at load,
// after every record of the image has been checked: the address space cut
// into intervals of one answer each (a sorted array of interval starts, each
// beside its answer, so that the search ends in the line that holds the
// answer), a table on the top 16 bits of the address that answers the
// prefixes of one answer outright and names the few intervals of the others,
// and a table of interval floors on the top 17 bits for the searches that
// need a position. A lookup is then a table read, for one address in four a
// short branch-free search, and two text copies; it allocates nothing and
// checks nothing.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "common/coding.h"
#include "gazetfmt/gazet_view.h"
#include "library/owned_bytes.h"

namespace gazet {

// Lookups copy a text into a buffer of this size: at most 1023 bytes, then NUL.
constexpr size_t kTextBufferSize = 1024;

// GBK bytes of "未知数据", the country text of the unknown location.
constexpr char kUnknownCountryText[] = "\xCE\xB4\xD6\xAA\xCA\xFD\xBE\xDD";

// Zero bytes behind the texts: copyText reads up to fifteen past a terminator.
constexpr size_t kTextSpareBytes = 16;

// The top address bits that index the prefix table of interval floors (a
// table of 512 KiB; with it, the search of a random address of the real
// data takes a step or two).
constexpr unsigned kPrefixBits = 17;
// The top address bits that index the table of prefix answers (512 KiB
// too): three random addresses of four of the real data lie in a prefix of
// one answer, which then answers without any search.
constexpr unsigned kAnswerPrefixBits = 16;

// A text of an answer in 32 bits: its offset in LookupTable::texts (the
// library's own texts, then the record area of the image, where every text
// of the file lies) in the low 25 bits, and its byte length in the top 7,
// kLongTextLength standing for 127 bytes or more (measured when asked for).
// So an answer stays 8 bytes, and a host that asks for the lengths nearly
// never needs a pass over the texts.
constexpr unsigned kTextOffsetBits = 25;
constexpr uint32_t kTextOffsetMask = (uint32_t(1) << kTextOffsetBits) - 1;
constexpr uint32_t kLongTextLength = 127;

inline uint32_t textOffset(uint32_t text) { return text & kTextOffsetMask; }

struct LookupAnswer {
  uint32_t country = 0;  // the country text, as above
  uint32_t area = 0;     // the area text
};

// A prefix answer whose prefix holds more than one interval: a country of
// kSearchMark or above, its low bits the number of intervals to search (0:
// too many, search by the floors), its area the first of them. No packed
// text comes that high: a text of 127 bytes or more lies below 2^25 - 128.
constexpr uint32_t kSearchMark = 0xFFFFFF80;
constexpr uint32_t kMaxMarkedIntervals = 0x7F;

struct Interval {
  uint32_t start = 0;
  LookupAnswer answer;
};

// The intervals in one block of the library's byte heap (owned_bytes.h).
// The build takes the most it can need and gives the rest back in place
// instead of copying the table into a block of its final size, as a
// vector's shrinking does.
class IntervalArray {
 public:
  IntervalArray() = default;
  IntervalArray(IntervalArray&& other) noexcept { swap(other); }
  IntervalArray& operator=(IntervalArray&& other) noexcept {
    IntervalArray gone(std::move(other));
    swap(gone);
    return *this;
  }

  // Room for `capacity` intervals, none held; false when memory is short.
  bool allocate(size_t capacity);
  // Appends; false when the room is used up.
  bool push(const Interval& interval) {
    if (size_ == capacity()) return false;
    slots()[size_++] = interval;
    return true;
  }
  // Gives back the room behind the held intervals.
  void shrinkToFit();

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Interval* data() const { return slots(); }
  const Interval& operator[](size_t i) const { return data()[i]; }
  const Interval& front() const { return data()[0]; }
  const Interval& back() const { return data()[size_ - 1]; }
  const Interval* begin() const { return data(); }
  const Interval* end() const { return data() + size_; }

 private:
  Interval* slots() const { return reinterpret_cast<Interval*>(block_.data.get()); }
  size_t capacity() const { return block_.size / sizeof(Interval); }
  void swap(IntervalArray& other) noexcept {
    std::swap(block_, other.block_);
    std::swap(size_, other.size_);
  }

  OwnedBytes block_;  // room for the intervals, the first size_ of them held
  size_t size_ = 0;
};

// The texts that answers point into: a block of their own, or the image
// the table was built from, whose record area then stays where it is.
class TableTexts {
 public:
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  // Takes `block`, whose `size` bytes from `at` on are the texts.
  void adopt(OwnedBytes block, size_t at, size_t size) {
    block_ = std::move(block);
    data_ = block_.data.get() + at;
    size_ = size;
  }

 private:
  OwnedBytes block_;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

struct LookupTable {
  // Interval i runs from intervals[i].start to intervals[i + 1].start - 1
  // (the last to 0xFFFFFFFF); the first starts at 0 and no two neighbours
  // share an answer.
  IntervalArray intervals;
  // prefixFloor[p]: the last interval whose start is not above p << (32 -
  // kPrefixBits); one entry more than there are prefixes.
  std::vector<uint32_t> prefixFloor;
  // prefixAnswer[q]: the answer of every address whose top
  // kAnswerPrefixBits are q, or where they do not share one, the intervals
  // to search (see kSearchMark).
  std::vector<LookupAnswer> prefixAnswer;
  // The empty text and the unknown country text in a 16-byte head, then
  // the record area of the image up to the end of the furthest text its
  // records name, then zero bytes for word-wise copies.
  TableTexts texts;
};

inline const char* textAt(const LookupTable& t, uint32_t text) {
  return reinterpret_cast<const char*>(t.texts.data() + textOffset(text));
}
inline size_t textLength(const LookupTable& t, uint32_t text) {
  uint32_t length = text >> kTextOffsetBits;
  return length != kLongTextLength ? length : std::strlen(textAt(t, text));
}

// Checks every index entry and record of the view (starts strictly
// ascending, each record decodable with everything it names inside the
// image) and builds the table. False when any check fails: the image is
// damaged. Throws std::bad_alloc when memory is short. With `image`, the
// block that holds the view's image, the table keeps the image's record
// area in place as its texts where it can (the header bytes in front of it
// and the indexes behind it are overwritten, the rest given back), instead
// of copying it; `image` is then empty.
bool buildLookupTable(const GazetView& view, LookupTable* out, OwnedBytes* image = nullptr);

// The last of the `n` intervals from `base` on whose start is not above
// the address (base->start is not), by a branch-free halving.
inline const Interval* searchIntervals(const Interval* base, uint32_t n, uint32_t address) {
  while (n > 1) {
    uint32_t half = n / 2;
    base = base[half].start <= address ? base + half : base;
    n -= half;
  }
  return base;
}

// Position of the interval that holds the address.
inline uint32_t findInterval(const LookupTable& t, uint32_t address) {
  const Interval* intervals = t.intervals.data();
  uint32_t prefix = address >> (32 - kPrefixBits);
  uint32_t lo = t.prefixFloor[prefix];
  // The answer lies in [lo, prefixFloor[prefix + 1]].
  uint32_t n = t.prefixFloor[prefix + 1] - lo + 1;
  return uint32_t(searchIntervals(intervals + lo, n, address) - intervals);
}

// First and last address of interval i.
inline uint32_t intervalFirst(const LookupTable& t, uint32_t i) { return t.intervals[i].start; }
inline uint32_t intervalLast(const LookupTable& t, uint32_t i) {
  return i + 1 < t.intervals.size() ? t.intervals[i + 1].start - 1 : 0xFFFFFFFFu;
}

// The intervals of `count` addresses, into `positions`: the searches of a
// group of addresses run step by step side by side, so that the memory
// reads of independent searches overlap instead of waiting one for another.
void findIntervals(const LookupTable& t, const uint32_t* addresses, size_t count,
                   uint32_t* positions);

// Copies the terminated text at `src` into `dst` (kTextBufferSize bytes):
// at most 1023 bytes, then NUL. Moves eight bytes at a time, so it may read
// up to fifteen bytes past the terminator (the table's spare bytes) and
// leaves unspecified bytes after it in `dst`.
inline void copyTerminated(const uint8_t* src, char* dst) {
  size_t i = 0;
  for (; i + 8 < kTextBufferSize; i += 8) {
    uint64_t word;
    std::memcpy(&word, src + i, 8);
    std::memcpy(dst + i, &word, 8);
    if (zeroByteMask(word) != 0) return;
  }
  for (; i + 1 < kTextBufferSize; ++i) {
    dst[i] = char(src[i]);
    if (src[i] == 0) return;
  }
  dst[i] = 0;
}

// copyTerminated for a text as an answer holds it. Most texts are shorter
// than 16 bytes: they take one unconditional 16-byte move. The choice goes
// by the length the answer carries, not by the text's bytes, so that the
// branch is settled as soon as the answer is read, while the text may still
// be on its way from memory.
inline void copyText(const LookupTable& t, uint32_t text, char* dst) {
  const uint8_t* src = t.texts.data() + textOffset(text);
  const uint32_t length = text >> kTextOffsetBits;
  std::memcpy(dst, src, 16);
  if (length < 16) return;
  if (length < kLongTextLength) {
    // 16 bytes a step up to the terminator, reading at most fifteen past it.
    for (uint32_t i = 16; i <= length; i += 16) std::memcpy(dst + i, src + i, 16);
    return;
  }
  copyTerminated(src, dst);
}

// The answer for an address: its prefix's, or the search's where the
// prefix holds several.
inline const LookupAnswer& answerOf(const LookupTable& t, uint32_t address) {
  const LookupAnswer& prefix = t.prefixAnswer[address >> (32 - kAnswerPrefixBits)];
  if (prefix.country < kSearchMark) return prefix;
  uint32_t n = prefix.country & kMaxMarkedIntervals;
  if (n == 0) return t.intervals[findInterval(t, address)].answer;
  return searchIntervals(t.intervals.data() + prefix.area, n, address)->answer;
}

// The answer for an address, copied into the two buffers.
inline void lookupInto(const LookupTable& t, uint32_t address, char* country, char* area) {
  const LookupAnswer& a = answerOf(t, address);
  copyText(t, a.country, country);
  copyText(t, a.area, area);
}

// The whole texts of an address, for checks (not cut to 1023 bytes).
inline const char* countryTextOf(const LookupTable& t, uint32_t address) {
  return textAt(t, answerOf(t, address).country);
}
inline const char* areaTextOf(const LookupTable& t, uint32_t address) {
  return textAt(t, answerOf(t, address).area);
}

}  // namespace gazet
