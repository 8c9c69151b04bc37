#include "library/lookup_table.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "gazetfmt/record_decoder.h"

namespace gazet {
namespace {

constexpr uint64_t kLastAddress = 0xFFFFFFFF;
// The library's own texts lie in front of the record area's bytes in
// LookupTable::texts: the empty text at 0, the unknown country text at 1.
// Every text of the record area then sits kRecordTextsAt bytes further on,
// and no answer has to be rewritten once the table is built.
constexpr uint32_t kRecordTextsAt = 16;
constexpr uint32_t kEmptyAt = 0, kUnknownAt = 1;
static_assert(kUnknownAt + sizeof kUnknownCountryText <= kRecordTextsAt);
// Zero bytes behind the texts: copyText reads up to fifteen past a terminator.
constexpr size_t kTextSpareBytes = 16;
// A piece's text that it takes from the covering span (kinds 10 to 15); no
// packed text has it, as no text lies that far on.
constexpr uint32_t kInheritedText = 0xFFFFFFFF;

// A text as an answer holds it: offset and length (the length the record's
// check measured).
uint32_t packText(uint32_t offset, uint32_t length) {
  return offset | std::min(length, kLongTextLength) << kTextOffsetBits;
}

// The stretch of addresses that one index entry answers, by the resolution
// every reader follows: an entry answers from its own start (the first span
// entry from 0) up to its own end or the next entry's start, whichever comes
// first. (The searches also give up above the end of an index's last entry;
// that bound adds nothing, since every earlier entry stops before the last
// entry's start.) Empty when from > to.
struct Piece {
  uint64_t from = 1, to = 0;
  uint32_t country = 0, area = 0;  // packed texts, or kInheritedText
  uint8_t spanFlag = 0;
};

// Walks one index in order, decoding and checking every entry once (the
// starts ascend, the record decodes with everything it names inside the
// image). `textsEnd` grows to the end of the furthest text decoded.
class IndexWalk {
 public:
  IndexWalk(const GazetView& view, const uint8_t* index, uint64_t count, bool firstFromZero,
            uint64_t* textsEnd)
      : area_(view.recordArea), index_(index), count_(count), firstFromZero_(firstFromZero),
        textsEnd_(textsEnd) {
    if (count_ > 0) nextStart_ = getU32(index_);
  }

  // The next entry's piece; false at the end (`*done` set) or when an entry
  // does not decode or does not ascend (`*done` clear).
  bool next(Piece* out, bool* done) {
    *done = position_ == count_;
    if (*done) return false;
    const uint8_t* e = index_ + position_ * kIndexEntrySize;
    const uint32_t start = nextStart_;
    DecodedRecord rec;
    if (!decodeRecordInline(area_, getU24(e + 4), &rec)) return false;
    uint64_t segmentEnd = kLastAddress;
    if (position_ + 1 < count_) {
      nextStart_ = getU32(e + kIndexEntrySize);
      if (nextStart_ <= start) return false;
      segmentEnd = nextStart_ - 1;
    }
    out->from = (position_ == 0 && firstFromZero_) ? 0 : start;
    out->to = std::min(segmentEnd, uint64_t(start) + rec.length);
    out->country = slot(rec.country);
    out->area = slot(rec.area);
    out->spanFlag = rec.head.spanFlag;
    ++position_;
    return true;
  }

 private:
  uint32_t slot(const TextRef& ref) {
    switch (ref.form) {
      case TextForm::kInline:
      case TextForm::kRef: {
        uint64_t end = uint64_t(ref.areaOffset) + ref.length + 1;
        if (end > *textsEnd_) *textsEnd_ = end;
        return packText(kRecordTextsAt + ref.areaOffset, ref.length);
      }
      case TextForm::kUnknown:
        return packText(kUnknownAt, sizeof kUnknownCountryText - 1);
      case TextForm::kSpan:
        return kInheritedText;
      default:  // kEmpty
        return packText(kEmptyAt, 0);
    }
  }

  ByteSpan area_;
  const uint8_t* index_;
  uint64_t count_;
  bool firstFromZero_;
  uint64_t* textsEnd_;
  uint64_t position_ = 0;
  uint32_t nextStart_ = 0;
};

// The pieces of one index as a cursor over the address space.
class PieceCursor {
 public:
  explicit PieceCursor(IndexWalk walk) : walk_(walk) {}

  bool begin() { return advance(); }

  // Moves past the pieces that end before `address`. False on a damaged entry.
  bool seek(uint64_t address) {
    while (!done_ && current_.to < address) {
      if (!advance()) return false;
    }
    return true;
  }
  // The piece holding `address` (after seek), or nullptr.
  const Piece* at(uint64_t address) const {
    return !done_ && current_.from <= address ? &current_ : nullptr;
  }
  // The last address at which at() keeps its answer, from `address` on.
  uint64_t holdsUntil(uint64_t address) const {
    if (done_) return kLastAddress;
    return current_.from <= address ? current_.to : current_.from - 1;
  }

 private:
  // Takes the next non-empty piece.
  bool advance() {
    for (;;) {
      if (!walk_.next(&current_, &done_)) return done_;
      if (current_.from <= current_.to) return true;
    }
  }

  IndexWalk walk_;
  Piece current_;
  bool done_ = false;
};

// The answer of an interval: the span's texts (or the unknown location),
// refined by the detail entry unless the span's record says otherwise.
LookupAnswer answerFor(const Piece* span, const Piece* detail) {
  LookupAnswer current{packText(kUnknownAt, sizeof kUnknownCountryText - 1),
                       packText(kEmptyAt, 0)};
  bool searchDetails = true;
  if (span) {
    if (span->country != kInheritedText) current.country = span->country;
    if (span->area != kInheritedText) current.area = span->area;
    searchDetails = span->spanFlag != 0;
  }
  if (searchDetails && detail) {
    if (detail->country != kInheritedText) current.country = detail->country;
    if (detail->area != kInheritedText) current.area = detail->area;
  }
  return current;
}

bool sameAnswer(const LookupAnswer& a, const LookupAnswer& b) {
  return a.country == b.country && a.area == b.area;
}

// The library's texts, the record area up to `textsEnd` and the spare
// bytes. False when the texts would not fit kTextOffsetBits (a text that
// runs on far beyond the record area: no file the tool writes).
bool placeTexts(const GazetView& view, uint64_t textsEnd, LookupTable* t) {
  if (kRecordTextsAt + textsEnd > kTextOffsetMask) return false;
  const size_t keep = size_t(textsEnd);
  t->texts.reserve(kRecordTextsAt + keep + kTextSpareBytes);
  t->texts.assign(kRecordTextsAt, 0);
  std::memcpy(t->texts.data() + kUnknownAt, kUnknownCountryText, sizeof kUnknownCountryText);
  const ByteSpan kept = view.recordArea.first(keep);
  t->texts.insert(t->texts.end(), kept.begin(), kept.end());
  t->texts.resize(t->texts.size() + kTextSpareBytes, 0);
  return true;
}

// prefixFloor[p] = the last interval whose start is not above p's first
// address: intervals[i] is the floor of every prefix from the first one at
// or after its start up to the one before the next interval's.
void buildPrefixTable(LookupTable* t) {
  constexpr unsigned kShift = 32 - kPrefixBits;
  const size_t prefixes = size_t(1) << kPrefixBits;
  t->prefixFloor.resize(prefixes + 1);
  uint32_t* floors = t->prefixFloor.data();
  const Interval* intervals = t->intervals.data();
  const uint32_t count = uint32_t(t->intervals.size());
  size_t p = 0;
  for (uint32_t i = 1; i < count && p < prefixes; ++i) {
    // Prefixes whose first address lies below intervals[i].start.
    const size_t below = size_t((uint64_t(intervals[i].start) + (uint64_t(1) << kShift) - 1) >> kShift);
    for (; p < below; ++p) floors[p] = i - 1;
  }
  for (; p < prefixes; ++p) floors[p] = count - 1;
  floors[prefixes] = count - 1;
}

}  // namespace

bool IntervalArray::allocate(size_t capacity) {
  IntervalArray fresh;
  fresh.data_ = static_cast<Interval*>(std::malloc(std::max<size_t>(capacity, 1) * sizeof(Interval)));
  if (fresh.data_ == nullptr) return false;
  fresh.capacity_ = capacity;
  swap(fresh);
  return true;
}

void IntervalArray::shrinkToFit() {
  if (size_ == capacity_ || size_ == 0) return;
  // Shrinking keeps the contents; should the heap refuse, the larger block
  // simply stays.
  if (void* smaller = std::realloc(data_, size_ * sizeof(Interval))) {
    data_ = static_cast<Interval*>(smaller);
    capacity_ = size_;
  }
}

void findIntervals(const LookupTable& t, const uint32_t* addresses, size_t count,
                   uint32_t* positions) {
  // 64 searches side by side: each step's reads of a group overlap, so a
  // group pays about one memory latency per step instead of one per address
  // and step (16 measured 14.5 ns an address on the real data, 64 11.4 ns,
  // and with the answers prefetched 10.4 ns); their state (512 bytes) stays
  // in the first level cache.
  constexpr size_t kGroup = 64;
  const Interval* intervals = t.intervals.data();
  const uint32_t* floors = t.prefixFloor.data();
  for (size_t done = 0; done < count; done += kGroup) {
    const size_t g = std::min(kGroup, count - done);
    const uint32_t* a = addresses + done;
    uint32_t base[kGroup], n[kGroup];
    uint32_t widest = 1;
    for (size_t k = 0; k < g; ++k) {
      uint32_t prefix = a[k] >> (32 - kPrefixBits);
      base[k] = floors[prefix];
      n[k] = floors[prefix + 1] - base[k] + 1;
      widest = std::max(widest, n[k]);
    }
    // The same halving as findInterval; a search that has finished (n of 1,
    // half of 0) stays where it is, so all run for the widest one's steps.
    for (; widest > 1; widest -= widest / 2) {
      for (size_t k = 0; k < g; ++k) {
        uint32_t half = n[k] / 2;
        base[k] = intervals[base[k] + half].start <= a[k] ? base[k] + half : base[k];
        n[k] -= half;
      }
    }
    for (size_t k = 0; k < g; ++k) {
      positions[done + k] = base[k];
      // The caller reads the answer and the next start (for the last
      // address) next: start their fetches with the others. (An interval
      // that is alone in its prefix was never read by the search.)
      __builtin_prefetch(&intervals[base[k]]);
      __builtin_prefetch(&intervals[base[k]] + 1);
    }
  }
}

bool buildLookupTable(const GazetView& view, LookupTable* out) {
  uint64_t textsEnd = 0;
  PieceCursor spans(IndexWalk(view, view.spanIndex, view.spanCount, true, &textsEnd));
  PieceCursor details(IndexWalk(view, view.detailIndex, view.detailCount, false, &textsEnd));
  if (!spans.begin() || !details.begin()) return false;

  LookupTable t;
  // Each entry adds at most two boundaries; reserving that bound spares the
  // copies of growing (the room left over is given back below).
  const uint64_t bound = 2 * (view.spanCount + view.detailCount) + 1;
  if (bound > SIZE_MAX / sizeof(Interval) || !t.intervals.allocate(size_t(bound))) {
    throw std::bad_alloc();
  }
  uint64_t address = 0;
  while (address <= kLastAddress) {
    if (!spans.seek(address) || !details.seek(address)) return false;
    LookupAnswer answer = answerFor(spans.at(address), details.at(address));
    if (t.intervals.empty() || !sameAnswer(t.intervals.back().answer, answer)) {
      if (!t.intervals.push(Interval{uint32_t(address), answer})) return false;
    }
    address = std::min(spans.holdsUntil(address), details.holdsUntil(address)) + 1;
  }
  // Entries no interval reached are checked too.
  if (!spans.seek(kLastAddress + 1) || !details.seek(kLastAddress + 1)) return false;

  t.intervals.shrinkToFit();
  if (!placeTexts(view, textsEnd, &t)) return false;
  buildPrefixTable(&t);
  *out = std::move(t);
  return true;
}

}  // namespace gazet
