// The form of a gazet.dat image that lookups run on. Built once at load,
// after every record of the image has been checked: the address space cut
// into intervals of one answer each, held as two arrays (the low 16 bits of
// each interval's start, and its answer), and tables on the top 16 bits of
// the address. A prefix of one answer is answered by its table entry
// outright; in the others a lookup searches the 16-bit starts of the
// prefix's intervals, which lie side by side in a line or a few, and then
// reads one answer. A lookup is then a table read, for some addresses a
// short search, and the texts; it allocates nothing and checks nothing.
//
// Words of the table and of its build (table_build.cpp):
//   interval  a run of addresses of one answer; the intervals cut the whole
//             address space, the first starts at 0, no two neighbours alike.
//   answer    an interval's country and area text, each packed into 32 bits
//             (where the text lies in the table's texts, and its length).
//   prefix    the top 16 bits of an address: each of the 2^16 has an entry.
//   mark      a prefix entry that holds no answer but names the intervals
//             that start inside the prefix, which a lookup then searches.
//   part      a sixteenth of a prefix: a prefix of more intervals than a mark
//             can count is searched part by part.
//   piece     (build) what one index entry answers: from its start up to its
//             end or the next entry's start, whichever comes first.
//   stretch   (build) a span's piece, or a gap between spans' pieces; the
//             details inside a stretch refine its answer.
//   offer     (build) a piece handed to the interval writer, kept unless it
//             is empty or repeats the answer before it.
//   reach     (build) the writer's step into a new prefix: every prefix it
//             passes gets its first interval.
//   room      (build) the slots reserved for intervals, as many as a sound
//             image can need, given back in place after the build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "common/coding.h"
#include "gazetfmt/gazet_view.h"
#include "library/include/rarudideza.h"
#include "library/owned_bytes.h"

namespace gazet {

// Lookups copy a text into a buffer of this size: at most 1023 bytes, then NUL.
constexpr size_t kTextBufferSize = 1024;

// GBK bytes of "未知数据", the country text of the unknown location.
constexpr char kUnknownCountryText[] = "\xCE\xB4\xD6\xAA\xCA\xFD\xBE\xDD";

// The outcome of a table build.
enum class TableStatus { kBuilt, kDamaged, kNoMemory };

// One interval of a table, for checks: its first address and its texts
// (terminated, inside LookupTable::textBytes()).
struct IntervalTexts {
  uint32_t start = 0;
  const char* country = nullptr;
  const char* area = nullptr;
};

class LookupTable {
 public:
  LookupTable() = default;
  LookupTable(LookupTable&&) noexcept = default;
  LookupTable& operator=(LookupTable&&) noexcept = default;

  // The texts of `address`, each copied into a buffer of kTextBufferSize
  // bytes: at most 1023 bytes, then NUL (bytes after the NUL unspecified).
  void copyTexts(uint32_t address, char* country, char* area) const;

  // The answer of `address` into *out: both texts whole (inside the table,
  // terminated) with their lengths, and the interval's first and last address.
  void find(uint32_t address, gazet_answer* out) const;

  // find for `count` addresses, out[i] for addresses[i]: the memory reads
  // of neighbouring lookups overlap instead of waiting one for another.
  void findMany(const uint32_t* addresses, size_t count, gazet_answer* out) const;

  // For checks and measurements, not lookups: the number of intervals,
  // every interval in order (visit(IntervalTexts)), the bytes every text
  // lies in, and whether the prefix of `address` holds its answer outright.
  size_t intervalCount() const { return answers_.size; }
  template <typename Visit>
  void forEachInterval(Visit visit) const;
  ByteSpan textBytes() const { return ByteSpan(texts_.data, texts_.size); }
  bool answeredByPrefix(uint32_t address) const { return !marked(prefixAnswer_[address >> kLowBits]); }

  // The table's geometry. The top address bits that index the prefix
  // tables; inside a prefix an interval's start is its low 16 bits.
  static constexpr unsigned kPrefixBits = 16;
  static constexpr size_t kPrefixCount = size_t(1) << kPrefixBits;
  static constexpr unsigned kLowBits = 32 - kPrefixBits;
  // The most intervals that may start in a prefix searched whole; a prefix
  // of more is cut into 16 parts, each with the position of its first
  // interval.
  static constexpr uint32_t kMaxMarkedIntervals = 0x7F;
  static constexpr unsigned kPartBits = 4;
  static constexpr size_t kPartCount = size_t(1) << kPartBits;

 private:
  friend class TableBuild;  // table_build.cpp

  // A text of an answer in 32 bits: its offset in texts_ (the library's
  // own texts, then the record area of the image, where every text of the
  // file lies) in the low 25 bits, and its byte length in the top 7,
  // kLongTextLength standing for 127 bytes or more (measured when asked
  // for). So an answer stays 8 bytes, and a host that asks for the lengths
  // nearly never needs a pass over the texts.
  static constexpr unsigned kTextOffsetBits = 25;
  static constexpr uint32_t kTextOffsetMask = (uint32_t(1) << kTextOffsetBits) - 1;
  static constexpr uint32_t kLongTextLength = 127;
  static constexpr uint32_t packText(uint32_t offset, uint32_t length) {
    return offset | (length < kLongTextLength ? length : kLongTextLength) << kTextOffsetBits;
  }
  static uint32_t textOffset(uint32_t text) { return text & kTextOffsetMask; }
  // The library's own texts lie in front of the record area's bytes in
  // texts_: the empty text at 0, the unknown country text at 1. Every text
  // of the record area then sits kRecordTextsAt bytes further on.
  static constexpr uint32_t kRecordTextsAt = 16;
  static constexpr uint32_t kEmptyAt = 0, kUnknownAt = 1;
  static_assert(kUnknownAt + sizeof kUnknownCountryText <= kRecordTextsAt);
  // Zero bytes behind the texts: copyText reads up to fifteen past a terminator.
  static constexpr size_t kTextSpareBytes = 16;

  struct Answer {
    uint32_t country = 0;  // the country text, packed
    uint32_t area = 0;     // the area text, packed
  };
  static constexpr uint32_t emptyText() { return packText(kEmptyAt, 0); }
  static constexpr Answer unknownAnswer() {
    return Answer{packText(kUnknownAt, sizeof kUnknownCountryText - 1), emptyText()};
  }

  // A prefix entry that needs a search: a country of kSearchMark or above.
  // Its low bits count the intervals that start inside the prefix, its
  // area the position of the first of them; a count of 0 stands for more
  // than kMaxMarkedIntervals, the area then the prefix's first entry in
  // partFirst_. No packed text comes that high: a text of 127 bytes or
  // more lies below 2^25 - 128.
  static constexpr uint32_t kSearchMark = 0xFFFFFF80;
  static_assert((kSearchMark & kMaxMarkedIntervals) == 0);
  static bool marked(const Answer& prefix) { return prefix.country >= kSearchMark; }

  // Values in a stretch of a block that the table holds.
  template <typename T>
  struct Slice {
    static_assert(std::is_trivially_copyable_v<T>, "the block holds the values' bytes");
    T* data = nullptr;
    size_t size = 0;
    const T& operator[](size_t i) const { return data[i]; }
    T& operator[](size_t i) { return data[i]; }
  };
  template <typename T>
  static Slice<T> sliceOf(uint8_t* block, size_t at, size_t count) {
    return Slice<T>{reinterpret_cast<T*>(block + at), count};
  }

  // The intervals that start in a stretch of one prefix: `count` from
  // position `first` on, the interval before them starting below it.
  struct StartRange {
    uint32_t first = 0;
    uint32_t count = 0;
  };
  // Starts of a range that a search asks for at once: 128 bytes, the lines
  // of all but the largest ranges. The answers of a range of up to
  // kFetchedAnswers starts (and the one before it) are asked for with them.
  static constexpr uint32_t kFetchedStarts = 64;
  static constexpr uint32_t kFetchedAnswers = 8;

  StartRange markedRange(const Answer& prefix, uint32_t address) const;
  StartRange searchRange(uint32_t address) const;
  uint32_t searchStarts(StartRange range, uint32_t address) const;
  uint32_t findInterval(uint32_t address) const { return searchStarts(searchRange(address), address); }
  const Answer& answerOf(uint32_t address) const;
  uint32_t intervalFirst(uint32_t address, uint32_t i) const;
  uint32_t intervalLast(uint32_t address, uint32_t i) const;
  void fill(uint32_t address, uint32_t position, gazet_answer* out) const;
  const char* textAt(uint32_t text) const { return reinterpret_cast<const char*>(texts_.data + textOffset(text)); }
  size_t textLength(uint32_t text) const {
    const uint32_t length = text >> kTextOffsetBits;
    return length != kLongTextLength ? length : std::strlen(textAt(text));
  }
  static void copyText(const uint8_t* texts, uint32_t text, char* dst);
  void findIntervals(const uint32_t* addresses, size_t count, uint32_t* positions) const;

  // Where the tables lie in prefixBlock_: the prefix tables, then (on a
  // line of its own) the room for the 16-bit starts, last so that the room
  // the build leaves over is given back in place. Together they pass
  // 2 MiB, from which size the byte heap gives a block huge pages where
  // the system has them (one fault brings in 2 MiB of it, and one TLB
  // entry then maps the tables that every lookup reads first).
  static constexpr size_t kPrefixAnswerAt = 0;
  static constexpr size_t kPrefixFirstAt = kPrefixAnswerAt + kPrefixCount * sizeof(Answer);
  static constexpr size_t kPrefixNeighboursAt = kPrefixFirstAt + (kPrefixCount + 1) * sizeof(uint32_t);
  static constexpr size_t kStartsAt = (kPrefixNeighboursAt + kPrefixCount * sizeof(uint32_t) + 63) & ~size_t(63);
  static_assert(kPrefixFirstAt % alignof(uint32_t) == 0 && kStartsAt % alignof(uint16_t) == 0);

  // The build's steps on the table (lookup_table.cpp).
  bool reserveRoom(size_t intervals);
  void keepIntervals(size_t count);
  void placeTables(size_t starts);
  bool fillPrefixTables();
  TableStatus placeTexts(const GazetView& view, uint64_t textsEnd, OwnedBytes* image);

  OwnedBytes prefixBlock_;  // the prefix tables and lowStarts_
  // Interval i runs from its start to the next one's start - 1 (the last
  // to 0xFFFFFFFF). lowStarts_[i] holds the low 16 bits of its start; the
  // top 16 are the prefix that its position falls in by prefixFirst_.
  Slice<uint16_t> lowStarts_;
  OwnedBytes answerBlock_;  // answers_ and the room the build left over
  Slice<Answer> answers_;
  // prefixFirst_[q]: the first interval whose start is not below q's first
  // address (the count of intervals for q = kPrefixCount).
  Slice<uint32_t> prefixFirst_;
  // prefixNeighbours_[q]: the last prefix below q and, in the top 16 bits,
  // the first above q in which an interval starts (0 where there is none):
  // the prefixes of the starts of the intervals around q's own.
  Slice<uint32_t> prefixNeighbours_;
  // prefixAnswer_[q]: the answer of every address of prefix q, or where
  // they do not share one, a mark.
  Slice<Answer> prefixAnswer_;
  // For each prefix of many intervals, kPartCount + 1 positions: the first
  // interval that starts in each of its parts, then prefixFirst_[q + 1].
  OwnedBytes partBlock_;
  Slice<uint32_t> partFirst_;
  // The empty text and the unknown country text in a 16-byte head, then
  // the record area of the image up to the end of the furthest text its
  // records name, then zero bytes for word-wise copies: in a block of
  // their own, or in the image's block, whose record area then stays where
  // it is.
  OwnedBytes textBlock_;
  Slice<const uint8_t> texts_;
};

// Checks every index entry and record of the view (starts strictly
// ascending, each record decodable with everything it names inside the
// image) and builds the table: kDamaged when any check fails. With
// `image`, the block that holds the view's image, the table keeps the
// image's record area in place as its texts where it can (the header bytes
// in front of it and the indexes behind it are overwritten, the rest given
// back), instead of copying it; `image` is then empty.
TableStatus buildLookupTable(const GazetView& view, LookupTable* out, OwnedBytes* image = nullptr);

// ---- Lookups, inline: every query runs them. ----

inline LookupTable::StartRange LookupTable::markedRange(const Answer& prefix, uint32_t address) const {
  const uint32_t count = prefix.country & kMaxMarkedIntervals;
  if (count != 0) return {prefix.area, count};
  const uint32_t partOfPrefix = (address >> (kLowBits - kPartBits)) & (kPartCount - 1);
  const uint32_t* part = partFirst_.data + prefix.area + partOfPrefix;
  return {part[0], part[1] - part[0]};
}

// The starts of the address's whole prefix, or of its part where the
// prefix is cut into parts.
inline LookupTable::StartRange LookupTable::searchRange(uint32_t address) const {
  const uint32_t q = address >> kLowBits;
  const Answer& prefix = prefixAnswer_[q];
  if (marked(prefix)) return markedRange(prefix, address);
  return {prefixFirst_[q], prefixFirst_[q + 1] - prefixFirst_[q]};
}

// Position of the last interval of the range whose start is not above the
// address, or the interval before the range where none is. The lines of the
// range are asked for together, and a branch-free halving then runs over
// them: the search waits for memory about once, and for a short range its
// answer is on the way by then.
inline uint32_t LookupTable::searchStarts(StartRange range, uint32_t address) const {
  const uint16_t* starts = lowStarts_.data;
  if (range.count == 0) return range.first - 1;
  const uint16_t* base = starts + range.first;
  const uint16_t low = uint16_t(address);
  const uint32_t fetched = range.count < kFetchedStarts ? range.count : kFetchedStarts;
  for (uint32_t i = 0; i < fetched; i += 32) __builtin_prefetch(base + i);
  __builtin_prefetch(base + fetched - 1);
  if (range.count <= kFetchedAnswers) {
    __builtin_prefetch(answers_.data + (range.first > 0 ? range.first - 1 : 0));
    __builtin_prefetch(answers_.data + range.first + range.count - 1);
  }
  uint32_t n = range.count;
  while (n > 1) {
    const uint32_t half = n / 2;
    base = base[half] <= low ? base + half : base;
    n -= half;
  }
  return uint32_t(base - starts) - (*base > low ? 1 : 0);
}

// The answer for an address: its prefix's, or the search's where the
// prefix is marked.
inline const LookupTable::Answer& LookupTable::answerOf(uint32_t address) const {
  const Answer& prefix = prefixAnswer_[address >> kLowBits];
  if (!marked(prefix)) return prefix;
  return answers_[searchStarts(markedRange(prefix, address), address)];
}

// First and last address of interval i, the one that holds `address`.
inline uint32_t LookupTable::intervalFirst(uint32_t address, uint32_t i) const {
  const uint32_t q = address >> kLowBits;
  const uint32_t high = i >= prefixFirst_[q] ? q : prefixNeighbours_[q] & 0xFFFF;
  return high << kLowBits | lowStarts_[i];
}
inline uint32_t LookupTable::intervalLast(uint32_t address, uint32_t i) const {
  if (i + 1 == intervalCount()) return 0xFFFFFFFFu;
  const uint32_t q = address >> kLowBits;
  const uint32_t high = i + 1 < prefixFirst_[q + 1] ? q : prefixNeighbours_[q] >> 16;
  return (high << kLowBits | lowStarts_[i + 1]) - 1;
}

// The answer of interval `position`, the one that holds `address`.
inline void LookupTable::fill(uint32_t address, uint32_t position, gazet_answer* out) const {
  // A prefix of one answer holds it: the texts need not wait for the
  // interval's own entry.
  const Answer& prefix = prefixAnswer_[address >> kLowBits];
  const Answer& a = !marked(prefix) ? prefix : answers_[position];
  out->country = textAt(a.country);
  out->area = textAt(a.area);
  out->country_length = textLength(a.country);
  out->area_length = textLength(a.area);
  out->first = intervalFirst(address, position);
  out->last = intervalLast(address, position);
}

inline void LookupTable::find(uint32_t address, gazet_answer* out) const {
  fill(address, findInterval(address), out);
}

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
// `texts`. Most texts are shorter than 16 bytes: they take one
// unconditional 16-byte move. The choice goes by the length the answer
// carries, not by the text's bytes, so that the branch is settled as soon
// as the answer is read, while the text may still be on its way from memory.
inline void LookupTable::copyText(const uint8_t* texts, uint32_t text, char* dst) {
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

inline void LookupTable::copyTexts(uint32_t address, char* country, char* area) const {
  // Read before the copies: their stores might alias anything a char may,
  // and the compiler would read the answer and the texts' base again.
  const Answer a = answerOf(address);
  const uint8_t* texts = texts_.data;
  copyText(texts, a.country, country);
  copyText(texts, a.area, area);
}

template <typename Visit>
void LookupTable::forEachInterval(Visit visit) const {
  for (size_t q = 0; q < kPrefixCount; ++q) {
    for (uint32_t i = prefixFirst_[q]; i < prefixFirst_[q + 1]; ++i) {
      const Answer& a = answers_[i];
      visit(IntervalTexts{uint32_t(q) << kLowBits | lowStarts_[i], textAt(a.country), textAt(a.area)});
    }
  }
}

}  // namespace gazet
