// The form of a gazet.dat image that lookups run on. Built once at load,
// after every record of the image has been checked: the address space cut
// into intervals of one answer each, held as two arrays (the low 16 bits of
// each interval's start, and its answer), and tables on the top 16 bits of
// the address. A prefix of one answer is answered by its table entry
// outright (three random addresses in four of the real data); in the others
// a lookup searches the 16-bit starts of the prefix's intervals, which lie
// side by side in a line or a few, and then reads one answer. A lookup is
// then a table read, for one address in four a short search, and two text
// copies; it allocates nothing and checks nothing.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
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

// The top address bits that index the prefix tables (of 2^16 entries each:
// 256 or 512 KiB). Inside a prefix an interval's start is its low 16 bits.
constexpr unsigned kPrefixBits = 16;
constexpr size_t kPrefixCount = size_t(1) << kPrefixBits;
constexpr unsigned kLowBits = 32 - kPrefixBits;
// A prefix in which more intervals start than its answer entry can count is
// cut into 16 parts, each with the position of its first interval.
constexpr unsigned kPartBits = 4;
constexpr size_t kPartCount = size_t(1) << kPartBits;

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

// A prefix answer whose prefix needs a search: a country of kSearchMark or
// above. Its low bits count the intervals that start inside the prefix, its
// area the position of the first of them; a count of 0 stands for more than
// kMaxMarkedIntervals, the area then the prefix's first entry in
// LookupTable::partFirst. No packed text comes that high: a text of 127
// bytes or more lies below 2^25 - 128.
constexpr uint32_t kSearchMark = 0xFFFFFF80;
constexpr uint32_t kMaxMarkedIntervals = 0x7F;

// One interval whole, as the checks and tests list them.
struct Interval {
  uint32_t start = 0;
  LookupAnswer answer;
};

// An array of plain values in one block of the library's byte heap
// (owned_bytes.h). The build takes the most it can need and gives the rest
// back in place instead of copying the table into a block of its final
// size, as a vector's shrinking does.
template <typename T>
class HeapArray {
  static_assert(std::is_trivially_copyable_v<T>, "the block holds the values' bytes");

 public:
  HeapArray() = default;
  HeapArray(HeapArray&& other) noexcept { swap(other); }
  HeapArray& operator=(HeapArray&& other) noexcept {
    HeapArray gone(std::move(other));
    swap(gone);
    return *this;
  }

  // Room for `capacity` values, none held; false when memory is short.
  bool allocate(size_t capacity) {
    HeapArray fresh;
    if (capacity > SIZE_MAX / sizeof(T) || !fresh.block_.allocate(capacity * sizeof(T))) return false;
    swap(fresh);
    return true;
  }
  // The room, for a build that writes the values in place, and then how
  // many of them it wrote (at most capacity()).
  T* room() { return slots(); }
  size_t capacity() const { return block_.size / sizeof(T); }
  void setSize(size_t n) { size_ = n; }
  // Gives back the room behind the held values (should the heap refuse,
  // the larger block simply stays).
  void shrinkToFit() {
    if (size_ != capacity() && size_ != 0) block_.shrinkTo(size_ * sizeof(T));
  }

  size_t size() const { return size_; }
  const T* data() const { return slots(); }
  const T& operator[](size_t i) const { return data()[i]; }

 private:
  T* slots() const { return reinterpret_cast<T*>(block_.data.get()); }
  void swap(HeapArray& other) noexcept {
    std::swap(block_, other.block_);
    std::swap(size_, other.size_);
  }

  OwnedBytes block_;  // room for the values, the first size_ of them held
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

// Values in a stretch of a block that the table holds.
template <typename T>
class TableSlice {
  static_assert(std::is_trivially_copyable_v<T>, "the block holds the values' bytes");

 public:
  TableSlice() = default;
  TableSlice(T* data, size_t size) : data_(data), size_(size) {}

  size_t size() const { return size_; }
  const T* data() const { return data_; }
  T* data() { return data_; }
  const T& operator[](size_t i) const { return data_[i]; }
  T& operator[](size_t i) { return data_[i]; }

 private:
  T* data_ = nullptr;
  size_t size_ = 0;
};

struct LookupTable {
  // The three prefix tables and lowStarts, in one block of the library's
  // byte heap: together they pass 2 MiB, from which size the heap gives a
  // block huge pages where the system has them (one fault brings in 2 MiB
  // of it, and one TLB entry then maps the tables that every lookup reads
  // first), where each alone would take a fault for every 4 KiB.
  OwnedBytes prefixBlock;
  // Interval i runs from its start to the next one's start - 1 (the last
  // to 0xFFFFFFFF); the first starts at 0 and no two neighbours share an
  // answer. lowStarts[i] holds the low 16 bits of its start; the top 16
  // are the prefix that its position falls in by prefixFirst.
  TableSlice<uint16_t> lowStarts;
  HeapArray<LookupAnswer> answers;
  // prefixFirst[q]: the first interval whose start is not below q's first
  // address (the count of intervals for q = kPrefixCount).
  TableSlice<uint32_t> prefixFirst;
  // prefixNeighbours[q]: the last prefix below q and, in the top 16 bits,
  // the first above q in which an interval starts (0 where there is none):
  // the prefixes of the starts of the intervals around q's own.
  TableSlice<uint32_t> prefixNeighbours;
  // prefixAnswer[q]: the answer of every address of prefix q, or where
  // they do not share one, the intervals to search (see kSearchMark).
  TableSlice<LookupAnswer> prefixAnswer;
  // For each prefix of many intervals, kPartCount + 1 positions: the first
  // interval that starts in each of its parts, then prefixFirst[q + 1].
  std::vector<uint32_t> partFirst;
  // The empty text and the unknown country text in a 16-byte head, then
  // the record area of the image up to the end of the furthest text its
  // records name, then zero bytes for word-wise copies.
  TableTexts texts;

  size_t intervalCount() const { return answers.size(); }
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

// The intervals that start in a stretch of one prefix: `count` from
// position `first` on, the interval before them starting below the stretch.
struct StartRange {
  uint32_t first = 0;
  uint32_t count = 0;
};

// The starts a lookup of `address` searches, by its prefix answer.
inline StartRange markedRange(const LookupTable& t, const LookupAnswer& prefix, uint32_t address) {
  const uint32_t count = prefix.country & kMaxMarkedIntervals;
  if (count != 0) return {prefix.area, count};
  const uint32_t partOfPrefix = (address >> (kLowBits - kPartBits)) & (kPartCount - 1);
  const uint32_t* part = t.partFirst.data() + prefix.area + partOfPrefix;
  return {part[0], part[1] - part[0]};
}

// The starts of the address's whole prefix, or of its part where the
// prefix is cut into parts.
inline StartRange searchRange(const LookupTable& t, uint32_t address) {
  const uint32_t q = address >> kLowBits;
  const LookupAnswer& prefix = t.prefixAnswer[q];
  if (prefix.country >= kSearchMark) return markedRange(t, prefix, address);
  return {t.prefixFirst[q], t.prefixFirst[q + 1] - t.prefixFirst[q]};
}

// Starts of a range that a search asks for at once: 128 bytes, the lines
// of all but the largest ranges. The answers of a range of up to
// kFetchedAnswers starts (and the one before it) are asked for with them.
constexpr uint32_t kFetchedStarts = 64;
constexpr uint32_t kFetchedAnswers = 8;

// Position of the last interval of the range whose start is not above the
// address, or the interval before the range where none is. The lines of the
// range are asked for together, and a branch-free halving then runs over
// them: the search waits for memory about once, and for a short range its
// answer is on the way by then.
inline uint32_t searchStarts(const LookupTable& t, StartRange range, uint32_t address) {
  const uint16_t* starts = t.lowStarts.data();
  if (range.count == 0) return range.first - 1;
  const uint16_t* base = starts + range.first;
  const uint16_t low = uint16_t(address);
  const uint32_t fetched = range.count < kFetchedStarts ? range.count : kFetchedStarts;
  for (uint32_t i = 0; i < fetched; i += 32) __builtin_prefetch(base + i);
  __builtin_prefetch(base + fetched - 1);
  if (range.count <= kFetchedAnswers) {
    __builtin_prefetch(t.answers.data() + (range.first > 0 ? range.first - 1 : 0));
    __builtin_prefetch(t.answers.data() + range.first + range.count - 1);
  }
  uint32_t n = range.count;
  while (n > 1) {
    const uint32_t half = n / 2;
    base = base[half] <= low ? base + half : base;
    n -= half;
  }
  return uint32_t(base - starts) - (*base > low ? 1 : 0);
}

// Position of the interval that holds the address.
inline uint32_t findInterval(const LookupTable& t, uint32_t address) {
  return searchStarts(t, searchRange(t, address), address);
}

// First and last address of interval i, the one that holds `address`.
inline uint32_t intervalFirst(const LookupTable& t, uint32_t address, uint32_t i) {
  const uint32_t q = address >> kLowBits;
  const uint32_t high = i >= t.prefixFirst[q] ? q : t.prefixNeighbours[q] & 0xFFFF;
  return high << kLowBits | t.lowStarts[i];
}
inline uint32_t intervalLast(const LookupTable& t, uint32_t address, uint32_t i) {
  if (i + 1 == t.intervalCount()) return 0xFFFFFFFFu;
  const uint32_t q = address >> kLowBits;
  const uint32_t high = i + 1 < t.prefixFirst[q + 1] ? q : t.prefixNeighbours[q] >> 16;
  return (high << kLowBits | t.lowStarts[i + 1]) - 1;
}

// Every interval with its whole start, in order: for checks, not lookups.
std::vector<Interval> listIntervals(const LookupTable& t);

// The intervals of `count` addresses, into `positions`: the range of every
// address of a group is asked for first, then each is searched, so that
// the memory reads of independent lookups overlap instead of waiting one
// for another.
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

// copyTerminated for a text as an answer holds it, from the table's texts at
// `texts` (LookupTable::texts.data()). Most texts are shorter
// than 16 bytes: they take one unconditional 16-byte move. The choice goes
// by the length the answer carries, not by the text's bytes, so that the
// branch is settled as soon as the answer is read, while the text may still
// be on its way from memory.
inline void copyText(const uint8_t* texts, uint32_t text, char* dst) {
  const uint8_t* src = texts + textOffset(text);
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
  const LookupAnswer& prefix = t.prefixAnswer[address >> kLowBits];
  if (prefix.country < kSearchMark) return prefix;
  return t.answers[searchStarts(t, markedRange(t, prefix, address), address)];
}

// The answer for an address, copied into the two buffers.
inline void lookupInto(const LookupTable& t, uint32_t address, char* country, char* area) {
  // Read before the copies: their stores might alias anything a char may,
  // and the compiler would read the answer and the texts' base again.
  const LookupAnswer a = answerOf(t, address);
  const uint8_t* texts = t.texts.data();
  copyText(texts, a.country, country);
  copyText(texts, a.area, area);
}

// The whole texts of an address, for checks (not cut to 1023 bytes).
inline const char* countryTextOf(const LookupTable& t, uint32_t address) {
  return textAt(t, answerOf(t, address).country);
}
inline const char* areaTextOf(const LookupTable& t, uint32_t address) {
  return textAt(t, answerOf(t, address).area);
}

}  // namespace gazet
