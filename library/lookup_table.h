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
#include "common/compiler.h"
#include "gazetfmt/gazet_view.h"
#include "library/include/rarudideza.h"
#include "library/owned_bytes.h"
#include "library/worker_thread.h"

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
  // terminated) with their lengths and, with `range`, the first and last
  // address of its interval (else first and last are 0). Without the
  // range, an address whose prefix holds its answer reads one entry.
  void find(uint32_t address, bool range, gazet_answer* out) const;

  // find for `count` addresses, out[i] for addresses[i]. The lookups run
  // in stages over groups of addresses, the memory reads of one stage
  // overlapping those of the others, and the lines of every answer's
  // texts are asked for as it is written: a caller that copies the texts
  // after the call finds them on the way or in cache.
  void findMany(const uint32_t* addresses, size_t count, bool range, gazet_answer* out) const;

  // For checks and measurements, not lookups: the number of intervals,
  // every interval in order (visit(IntervalTexts)), the bytes every text
  // lies in, and whether the prefix of `address` holds its answer outright.
  size_t intervalCount() const { return answers_.size; }
  template <typename Visit>
  void forEachInterval(Visit visit) const;
  ByteSpan textBytes() const { return ByteSpan(texts_.data, texts_.size); }
  bool answeredByPrefix(uint32_t address) const { return !marked(prefixAnswer_[address >> kLowBits]); }
  // The bytes of the prefix tables (answers, bounds, marked bits) and of
  // the parts' firsts, which two builds of one image make alike.
  ByteSpan prefixTableBytes() const { return ByteSpan(prefixBlock_.data.get(), kStartsAt); }
  ByteSpan partTableBytes() const {
    return ByteSpan(reinterpret_cast<const uint8_t*>(partFirst_.data), partFirst_.size * sizeof(uint32_t));
  }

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
  bool markedAt(uint32_t q) const { return (markedBits_[q >> 6] >> (q & 63)) & 1; }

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

  // The first address of the interval that holds the prefix's first
  // address, and the last address of the interval that holds its last:
  // the range of a prefix's one answer, and the bounds of the intervals
  // of a marked prefix that start outside it.
  struct Bounds {
    uint32_t first = 0;
    uint32_t last = 0;
  };

  StartRange markedRange(const Answer& prefix, uint32_t address) const;
  void prefetchStarts(StartRange range) const;
  uint32_t searchStarts(StartRange range, uint32_t address) const;
  static uint32_t halve(const uint16_t* starts, StartRange range, uint32_t address);
  const Answer& answerOf(uint32_t address) const;
  // The intervals that start inside a marked prefix: from its first to its end.
  uint32_t ownFirst(const Answer& prefix) const;
  uint32_t ownEnd(const Answer& prefix) const;
  void fillRange(uint32_t address, const Answer& prefix, uint32_t position, gazet_answer* out) const;
  void fillTexts(const Answer& a, gazet_answer* out) const;
  const char* textChars(uint32_t text) const { return reinterpret_cast<const char*>(texts_.data + textOffset(text)); }
  size_t textLength(uint32_t text) const {
    const uint32_t length = text >> kTextOffsetBits;
    return length != kLongTextLength ? length : std::strlen(textChars(text));
  }
  void prefetchTexts(const Answer& a) const;
  static void copyText(const uint8_t* texts, uint32_t text, char* dst);

  // Where the tables lie in prefixBlock_: the prefix answers, their
  // bounds, then (on a line of its own) the room for the 16-bit starts,
  // last so that the room the build leaves over is given back in place.
  // The answers apart from the bounds: the classic lookups read 8 bytes a
  // prefix, and of a table half the size more lines stay in cache. Together
  // they pass 2 MiB, from which size the byte heap gives a block huge
  // pages where the system has them (one fault brings in 2 MiB of it, and
  // one TLB entry then maps the tables that every lookup reads first).
  static constexpr size_t kPrefixAnswerAt = 0;
  static constexpr size_t kPrefixBoundsAt = kPrefixAnswerAt + kPrefixCount * sizeof(Answer);
  static constexpr size_t kMarkedBitsAt = kPrefixBoundsAt + kPrefixCount * sizeof(Bounds);
  static constexpr size_t kStartsAt = (kMarkedBitsAt + kPrefixCount / 8 + 63) & ~size_t(63);
  static_assert(kPrefixBoundsAt % alignof(Bounds) == 0 && kStartsAt % alignof(uint16_t) == 0);
  // While the build runs, prefixBounds_[q].last holds the first interval
  // whose start is not below q's first address, for fillPrefixTables.
  uint32_t* buildFirsts() { return &prefixBounds_.data[0].last; }
  static constexpr size_t kBuildFirstsStride = sizeof(Bounds) / sizeof(uint32_t);

  // The build's steps on the table (lookup_table.cpp).
  bool reserveRoom(size_t intervals, size_t scratch);
  uint8_t* buildScratch() { return answerBlock_.data.get() + answers_.size * sizeof(Answer); }
  void keepIntervals(size_t count);
  void placeTables(size_t starts);
  bool fillPrefixTables();
  TableStatus placeTexts(const GazetView& view, uint64_t textsEnd, OwnedBytes* image);

  OwnedBytes prefixBlock_;  // the prefix tables and lowStarts_
  // Interval i runs from its start to the next one's start - 1 (the last
  // to 0xFFFFFFFF). lowStarts_[i] holds the low 16 bits of its start; the
  // top 16 are those of the prefix that names it.
  Slice<uint16_t> lowStarts_;
  OwnedBytes answerBlock_;  // answers_ and the room the build left over
  Slice<Answer> answers_;
  // prefixAnswer_[q]: the answer of every address of prefix q, or where
  // they do not share one, a mark.
  Slice<Answer> prefixAnswer_;
  Slice<Bounds> prefixBounds_;
  // Bit q: prefix q is marked. 8 KiB, which stays in cache: a lookup knows
  // which way it goes before its prefix entry comes from memory, and a
  // wrong guess costs a few cycles instead of a wait for memory.
  Slice<uint64_t> markedBits_;
  // For each prefix of many intervals, kPartCount + 1 positions: the first
  // interval that starts in each of its parts, then the prefix's end.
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

// How a build may use threads: up to `threads` of them (1: only the
// caller's), each cutting a part of the address space; with `beside` set,
// that runs meanwhile on a thread of its own (on the caller's where
// `threads` is 1), and it has finished before the build changes the image
// and whenever the build returns.
struct BuildThreads {
  unsigned threads = 1;
  WorkerTask beside;
};

// Checks every index entry and record of the view (starts strictly
// ascending, each record decodable with everything it names inside the
// image) and builds the table: kDamaged when any check fails. With
// `image`, the block that holds the view's image, the table keeps the
// image's record area in place as its texts where it can (the header bytes
// in front of it and the indexes behind it are overwritten, the rest given
// back), instead of copying it; `image` is then empty. The table is the
// same whatever the threads.
TableStatus buildLookupTable(const GazetView& view, LookupTable* out, OwnedBytes* image = nullptr,
                             const BuildThreads& threads = BuildThreads());

// ---- Lookups, inline: every query runs them. ----

inline LookupTable::StartRange LookupTable::markedRange(const Answer& prefix, uint32_t address) const {
  const uint32_t count = prefix.country & kMaxMarkedIntervals;
  if (count != 0) return {prefix.area, count};
  const uint32_t partOfPrefix = (address >> (kLowBits - kPartBits)) & (kPartCount - 1);
  const uint32_t* part = partFirst_.data + prefix.area + partOfPrefix;
  return {part[0], part[1] - part[0]};
}

// Position of the last interval of the range whose start is not above the
// address, or the interval before the range where none is: a branch-free
// halving over the range's starts.
inline uint32_t LookupTable::halve(const uint16_t* starts, StartRange range, uint32_t address) {
  if (range.count == 0) return range.first - 1;
  const uint16_t* base = starts + range.first;
  const uint16_t low = uint16_t(address);
  uint32_t n = range.count;
  while (n > 1) {
    const uint32_t half = n / 2;
    base = base[half] <= low ? base + half : base;
    n -= half;
  }
  return uint32_t(base - starts) - (*base > low ? 1 : 0);
}

// The lines of the range's starts (of its first kFetchedStarts).
inline void LookupTable::prefetchStarts(StartRange range) const {
  const uint16_t* base = lowStarts_.data + range.first;
  const uint32_t fetched = range.count < kFetchedStarts ? range.count : kFetchedStarts;
  for (uint32_t i = 0; i < fetched; i += 32) GAZET_PREFETCH(base + i);
  if (fetched != 0) GAZET_PREFETCH(base + fetched - 1);
}

// halve, with the lines of the range asked for together first: the search
// waits for memory about once, and for a short range its answer is on the
// way by then.
inline uint32_t LookupTable::searchStarts(StartRange range, uint32_t address) const {
  prefetchStarts(range);
  if (range.count <= kFetchedAnswers) {
    GAZET_PREFETCH(answers_.data + (range.first > 0 ? range.first - 1 : 0));
    GAZET_PREFETCH(answers_.data + range.first + range.count - 1);
  }
  return halve(lowStarts_.data, range, address);
}

// The answer for an address: its prefix's, or the search's where the
// prefix is marked.
inline const LookupTable::Answer& LookupTable::answerOf(uint32_t address) const {
  const uint32_t q = address >> kLowBits;
  const Answer& prefix = prefixAnswer_[q];
  if (!markedAt(q)) return prefix;
  return answers_[searchStarts(markedRange(prefix, address), address)];
}

inline uint32_t LookupTable::ownFirst(const Answer& prefix) const {
  const uint32_t count = prefix.country & kMaxMarkedIntervals;
  return count != 0 ? prefix.area : partFirst_[prefix.area];
}
inline uint32_t LookupTable::ownEnd(const Answer& prefix) const {
  const uint32_t count = prefix.country & kMaxMarkedIntervals;
  return count != 0 ? prefix.area + count : partFirst_[prefix.area + kPartCount];
}

// The bounds of interval `position`, which holds `address` in a marked
// prefix: its own start and the next one's where they lie in the prefix,
// else the prefix's bounds.
inline void LookupTable::fillRange(uint32_t address, const Answer& prefix, uint32_t position,
                                   gazet_answer* out) const {
  const uint32_t q = address >> kLowBits;
  // The prefix's bounds are read only where they are needed: most
  // intervals of a marked prefix start and end inside it.
  if (position >= ownFirst(prefix)) {
    out->first = q << kLowBits | lowStarts_[position];
  } else {
    out->first = prefixBounds_[q].first;
  }
  if (position + 1 < ownEnd(prefix)) {
    out->last = (q << kLowBits | lowStarts_[position + 1]) - 1;
  } else {
    out->last = prefixBounds_[q].last;
  }
}

inline void LookupTable::fillTexts(const Answer& a, gazet_answer* out) const {
  out->country = textChars(a.country);
  out->area = textChars(a.area);
  out->country_length = textLength(a.country);
  out->area_length = textLength(a.area);
}

inline void LookupTable::find(uint32_t address, bool range, gazet_answer* out) const {
  const uint32_t q = address >> kLowBits;
  const Answer& prefix = prefixAnswer_[q];
  if (!markedAt(q)) {
    fillTexts(prefix, out);
    out->first = range ? prefixBounds_[q].first : 0;
    out->last = range ? prefixBounds_[q].last : 0;
    return;
  }
  const uint32_t position = searchStarts(markedRange(prefix, address), address);
  fillTexts(answers_[position], out);
  if (range) {
    fillRange(address, prefix, position, out);
  } else {
    out->first = out->last = 0;
  }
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

// A marked prefix lists the intervals that start in it; a prefix of one
// answer has its own interval where that starts at its first address.
template <typename Visit>
void LookupTable::forEachInterval(Visit visit) const {
  uint32_t next = 0;
  for (size_t q = 0; q < kPrefixCount; ++q) {
    const uint32_t high = uint32_t(q) << kLowBits;
    const Answer& prefix = prefixAnswer_[q];
    const uint32_t first = marked(prefix) ? ownFirst(prefix) : next;
    const uint32_t end = marked(prefix) ? ownEnd(prefix) : next + (prefixBounds_[q].first == high ? 1 : 0);
    for (uint32_t i = first; i < end; ++i) {
      visit(IntervalTexts{high | lowStarts_[i], textChars(answers_[i].country), textChars(answers_[i].area)});
    }
    next = end;
  }
}

}  // namespace gazet
