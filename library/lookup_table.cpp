#include "library/lookup_table.h"

#include <algorithm>
#include <cstring>

namespace gazet {
namespace {

constexpr uint64_t kLastAddress = 0xFFFFFFFF;
// Stand-ins for the two texts of the library while the intervals are built
// (offsets no text of the record area has: area offsets are u24); they
// become offsets behind the kept texts at the end.
constexpr uint32_t kEmptySlot = kTextOffsetMask;
constexpr uint32_t kUnknownSlot = kTextOffsetMask - 1;
// Zero bytes behind the texts: copyText reads up to fifteen past a terminator.
constexpr size_t kTextSpareBytes = 16;

// The stretch of addresses that one index entry answers, by the resolution
// every reader follows: an entry answers from its own start (the first span
// entry from 0) up to its own end or the next entry's start, whichever comes
// first. (The searches also give up above the end of an index's last entry;
// that bound adds nothing, since every earlier entry stops before the last
// entry's start.) Empty when from > to.
struct Piece {
  uint64_t from = 1, to = 0;
  ResolvedRange range;  // the entry's texts; kSpan forms stay for details
};

// Walks one index in order, decoding every entry once and checking that the
// starts ascend.
class IndexWalk {
 public:
  IndexWalk(const GazetView& view, const uint8_t* index, uint64_t count, bool firstFromZero)
      : view_(view), index_(index), count_(count), firstFromZero_(firstFromZero) {}

  // The next entry's piece; false at the end (`*done` set) or when an entry
  // does not decode or does not ascend (`*done` clear).
  bool next(Piece* out, bool* done) {
    *done = position_ == count_;
    if (*done) return false;
    IndexEntry e = entry(position_);
    if (!resolveEntry(view_, e, kOwnTexts, &out->range)) return false;
    uint64_t segmentEnd = kLastAddress;
    if (position_ + 1 < count_) {
      uint32_t nextStart = entry(position_ + 1).start;
      if (nextStart <= e.start) return false;
      segmentEnd = nextStart - 1;
    }
    out->from = (position_ == 0 && firstFromZero_) ? 0 : e.start;
    out->to = std::min(segmentEnd, out->range.end);
    ++position_;
    return true;
  }

 private:
  // Kinds 10 to 15 keep their kSpan forms: the inheriting is done per interval.
  static inline const ResolvedLocation kOwnTexts{TextRef{TextForm::kSpan, 0},
                                                 TextRef{TextForm::kSpan, 0}};

  IndexEntry entry(uint64_t i) const { return IndexEntry::decodeFrom(index_ + i * kIndexEntrySize); }

  const GazetView& view_;
  const uint8_t* index_;
  uint64_t count_;
  bool firstFromZero_;
  uint64_t position_ = 0;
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

TextRef pick(const TextRef& own, const TextRef& inherited) {
  return own.form == TextForm::kSpan ? inherited : own;
}

// A text as an answer holds it: offset and length (the length the record's
// check measured).
uint32_t packText(uint32_t offset, uint32_t length) {
  return offset | std::min(length, kLongTextLength) << kTextOffsetBits;
}

uint32_t textSlot(const TextRef& ref) {
  switch (ref.form) {
    case TextForm::kInline:
    case TextForm::kRef:
      return packText(ref.areaOffset, ref.length);
    case TextForm::kUnknown:
      return kUnknownSlot;
    default:  // kEmpty (answerFor has already replaced every kSpan)
      return kEmptySlot;
  }
}

// The answer of an interval: the span's texts (or the unknown location),
// refined by the detail entry unless the span's record says otherwise.
LookupAnswer answerFor(const Piece* span, const Piece* detail) {
  ResolvedLocation current;  // the unknown location
  bool searchDetails = true;
  if (span) {
    current.country = pick(span->range.texts.country, current.country);
    current.area = pick(span->range.texts.area, current.area);
    searchDetails = span->range.spanFlag != 0;
  }
  if (searchDetails && detail) {
    current.country = pick(detail->range.texts.country, current.country);
    current.area = pick(detail->range.texts.area, current.area);
  }
  return LookupAnswer{textSlot(current.country), textSlot(current.area)};
}

bool sameAnswer(const LookupAnswer& a, const LookupAnswer& b) {
  return a.country == b.country && a.area == b.area;
}

// Keeps the record area up to the end of the last text an answer names,
// then the library's two texts and the spare bytes; rewrites the stand-ins.
// False when the texts would not fit kTextOffsetBits
// (a text that runs on far beyond the record area: no file the tool writes).
bool placeTexts(const GazetView& view, LookupTable* t) {
  // A text that starts before another ends no later than it (at the first
  // NUL from its start), so the text that starts last ends last.
  uint32_t last = 0;
  bool any = false;
  for (const Interval& i : t->intervals) {
    for (uint32_t slot : {i.answer.country, i.answer.area}) {
      if (textOffset(slot) >= kUnknownSlot) continue;  // a stand-in
      last = std::max(last, textOffset(slot));
      any = true;
    }
  }
  uint64_t keep = 0;
  if (any) {
    size_t length = 0;
    findTextEnd(view.recordArea, last, &length);  // checked when the record was decoded
    keep = uint64_t(last) + length + 1;
  }
  if (keep + 1 + sizeof kUnknownCountryText > kTextOffsetMask) return false;
  const uint32_t emptyAt = uint32_t(keep), unknownAt = emptyAt + 1;
  t->texts.reserve(keep + 1 + sizeof kUnknownCountryText + kTextSpareBytes);
  t->texts.assign(view.recordArea.begin(), view.recordArea.begin() + keep);
  t->texts.push_back(0);
  t->texts.insert(t->texts.end(), kUnknownCountryText, kUnknownCountryText + sizeof kUnknownCountryText);
  t->texts.resize(t->texts.size() + kTextSpareBytes, 0);
  const uint32_t empty = packText(emptyAt, 0);
  const uint32_t unknown = packText(unknownAt, sizeof kUnknownCountryText - 1);
  for (Interval& i : t->intervals) {
    for (uint32_t* slot : {&i.answer.country, &i.answer.area}) {
      if (*slot == kEmptySlot) *slot = empty;
      else if (*slot == kUnknownSlot) *slot = unknown;
    }
  }
  return true;
}

void buildPrefixTable(LookupTable* t) {
  const size_t prefixes = size_t(1) << kPrefixBits;
  t->prefixFloor.assign(prefixes + 1, 0);
  uint32_t i = 0;
  const uint32_t last = uint32_t(t->intervals.size() - 1);
  for (size_t p = 0; p < prefixes; ++p) {
    uint64_t first = uint64_t(p) << (32 - kPrefixBits);
    while (i < last && t->intervals[i + 1].start <= first) ++i;
    t->prefixFloor[p] = i;
  }
  t->prefixFloor[prefixes] = last;
}

}  // namespace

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
  PieceCursor spans(IndexWalk(view, view.spanIndex, view.spanCount, true));
  PieceCursor details(IndexWalk(view, view.detailIndex, view.detailCount, false));
  if (!spans.begin() || !details.begin()) return false;

  LookupTable t;
  // Each entry adds at most two boundaries; reserving that bound spares the
  // copies of growing (the table is cut to its size below).
  const uint64_t bound = 2 * (view.spanCount + view.detailCount) + 1;
  t.intervals.reserve(bound);
  uint64_t address = 0;
  while (address <= kLastAddress) {
    if (!spans.seek(address) || !details.seek(address)) return false;
    LookupAnswer answer = answerFor(spans.at(address), details.at(address));
    if (t.intervals.empty() || !sameAnswer(t.intervals.back().answer, answer)) {
      t.intervals.push_back(Interval{uint32_t(address), answer});
    }
    address = std::min(spans.holdsUntil(address), details.holdsUntil(address)) + 1;
  }
  // Entries no interval reached are checked too.
  if (!spans.seek(kLastAddress + 1) || !details.seek(kLastAddress + 1)) return false;

  t.intervals.shrink_to_fit();
  if (!placeTexts(view, &t)) return false;
  buildPrefixTable(&t);
  *out = std::move(t);
  return true;
}

}  // namespace gazet
