// The build of the lookup table: one pass over each index, side by side,
// every record decoded and checked once, the intervals written as the two
// indexes' pieces cut the address space.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "gazetfmt/covering_answer.h"
#include "gazetfmt/record_decoder.h"
#include "library/lookup_table.h"
#include "library/zero_byte_map.h"

namespace gazet {

// What the build may know of the table's private form: its answers and
// texts, the room for the intervals, the prefix tables (lookup_table.h).
class TableBuild {
 public:
  using Answer = LookupTable::Answer;
  static constexpr unsigned kLowBits = LookupTable::kLowBits;
  static constexpr size_t kPrefixCount = LookupTable::kPrefixCount;
  static constexpr Answer kUnknownAnswer = LookupTable::unknownAnswer();
  static constexpr uint32_t kEmptyText = LookupTable::emptyText();
  // A piece's text that it takes from the covering span (kinds 10 to 15):
  // no text of a table has it, as no text lies that far on.
  static constexpr uint32_t kInheritedText = 0xFFFFFFFF;
  static_assert(kInheritedText > LookupTable::packText(LookupTable::kTextOffsetMask - 1, 0xFFFF));

  // The text at `at` in the record area, of `length` bytes, as an answer holds it.
  static constexpr uint32_t recordText(uint32_t at, uint32_t length) {
    return LookupTable::packText(LookupTable::kRecordTextsAt + at, length);
  }

  // Where a build writes the intervals: the 16-bit starts, the answers,
  // `capacity` slots of each, and the first interval of every prefix.
  struct Room {
    uint16_t* starts;
    Answer* answers;
    size_t capacity;
    uint32_t* firsts;
  };
  static Room roomOf(LookupTable* t);

  static TableStatus build(const GazetView& view, LookupTable* out, OwnedBytes* image);
};

namespace {

using Answer = TableBuild::Answer;
constexpr unsigned kLowBits = TableBuild::kLowBits;
constexpr size_t kPrefixCount = TableBuild::kPrefixCount;
constexpr uint64_t kLastAddress = 0xFFFFFFFF;
constexpr uint32_t kInheritedText = TableBuild::kInheritedText;

bool inherited(uint32_t text) { return text == kInheritedText; }

// The stretch of addresses that one index entry answers, by the resolution
// every reader follows: an entry answers from its own start (the first span
// entry from 0) up to its own end or the next entry's start, whichever comes
// first. (The searches also give up above the end of an index's last entry;
// that bound adds nothing, since every earlier entry stops before the last
// entry's start.)
struct Piece {
  uint64_t from = 0, to = 0;
  Answer texts;  // packed texts, or kInheritedText
  uint8_t spanFlag = 0;
};

// The texts of a record as an answer holds them (packText), measured
// through the zero byte map; also the furthest text made, whose end is the
// end of the texts that the table keeps.
class PackedTexts {
 public:
  explicit PackedTexts(const ZeroByteMap& zeros) : zeros_(zeros) {}

  bool measure(uint64_t at, uint32_t* length) const { return zeros_.lengthAt(at, length); }
  uint32_t areaText(TextForm, uint32_t at, uint32_t length) {
    furthest_ = std::max(furthest_, uint64_t(at) + 1);
    return TableBuild::recordText(at, length);
  }
  static constexpr uint32_t formText(TextForm form) {
    return form == TextForm::kSpan      ? kInheritedText
           : form == TextForm::kUnknown ? TableBuild::kUnknownAnswer.country
                                        : TableBuild::kEmptyText;
  }
  // The furthest text made so far: its offset + 1, 0 for none. A text runs
  // to the first zero byte at or behind its offset, so the text that
  // begins furthest also ends furthest.
  uint64_t furthest() const { return furthest_; }

 private:
  const ZeroByteMap& zeros_;
  uint64_t furthest_ = 0;
};

// The texts of the kind-4 targets met last, by target: the records of a
// location that many ranges share are named by many references far back
// in the area (in the real data 179,000 references to 10,000 targets), and
// the target's head, body and text lengths are then read again from memory
// that has long left the cache. A target's texts depend on the target alone
// (decodeTargetWith), so a slot answers every later reference to it. One
// slot a target, direct-mapped: 4096 of them (48 KiB) catch nine
// references in ten.
class TargetMemo {
 public:
  // False when memory is short.
  bool allocate() {
    if (!block_.allocate(kSlots * (sizeof(uint32_t) + sizeof(Answer)))) return false;
    targets_ = reinterpret_cast<uint32_t*>(block_.data.get());
    texts_ = reinterpret_cast<Answer*>(block_.data.get() + kSlots * sizeof(uint32_t));
    std::fill_n(targets_, kSlots, kNoTarget);
    return true;
  }

  bool textsOf(ByteSpan area, uint32_t target, PackedTexts& texts, Answer* out) {
    const size_t slot = (target * 2654435761u) >> (32 - kSlotBits);
    if (targets_[slot] != target) {
      if (!decodeTargetWith(area, target, texts, &texts_[slot])) {
        targets_[slot] = kNoTarget;
        return false;
      }
      targets_[slot] = target;
    }
    *out = texts_[slot];
    return true;
  }

 private:
  static constexpr unsigned kSlotBits = 12;
  static constexpr size_t kSlots = size_t(1) << kSlotBits;
  // No target lies this far: an area offset takes 24 bits.
  static constexpr uint32_t kNoTarget = 0xFFFFFFFF;
  // Apart, so that the targets of many slots share a line, and a texts' line
  // is read only on a hit: every target, then every slot's texts.
  OwnedBytes block_;
  uint32_t* targets_ = nullptr;
  Answer* texts_ = nullptr;
};

// Reads one index in order, decoding and checking every entry once (the
// starts ascend, the record decodes with everything it names inside the
// image).
class EntryReader {
 public:
  EntryReader(const GazetView& view, PackedTexts& texts, TargetMemo& targets, const uint8_t* index,
              uint64_t count, bool firstFromZero)
      : area_(view.recordArea), texts_(texts), targets_(targets), index_(index), count_(count),
        firstFromZero_(firstFromZero) {
    if (count_ > 0) nextStart_ = getU32(index_ + IndexEntry::kStartAt);
  }

  // The next entry's piece; false at the end (done() then true) or when an
  // entry does not decode or does not ascend. Inlined into the cut: through
  // a call, each piece went out to memory and back, and the cut waited for
  // it (a tenth of the build on an idle processor).
  [[gnu::always_inline]] bool next(Piece* out) {
    if (position_ == count_) return false;
    const uint8_t* e = index_ + position_ * kIndexEntrySize;
    const uint32_t start = nextStart_;
    const uint32_t offset = getU24(e + IndexEntry::kAreaOffsetAt);
    RecordFrame frame;
    if (!decodeRecordFrame(area_, offset, &frame)) return false;
    if (frame.head.kind == kRecordRef) {
      uint32_t target = 0;
      if (!recordTarget(area_, offset, frame, &target) ||
          !targets_.textsOf(area_, target, texts_, &out->texts)) {
        return false;
      }
    } else if (!decodeBodyWith(area_, frame.head.kind, frame.body, texts_, &out->texts)) {
      return false;
    }
    uint64_t segmentEnd = kLastAddress;
    if (position_ + 1 < count_) {
      nextStart_ = getU32(e + kIndexEntrySize + IndexEntry::kStartAt);
      if (nextStart_ <= start) return false;
      segmentEnd = nextStart_ - 1;
    }
    out->from = (position_ == 0 && firstFromZero_) ? 0 : start;
    out->to = std::min(segmentEnd, uint64_t(start) + frame.length);
    out->spanFlag = frame.head.spanFlag;
    ++position_;
    return true;
  }
  // Every entry read and checked: a false next() then means the end.
  bool done() const { return position_ == count_; }

 private:
  ByteSpan area_;
  PackedTexts& texts_;
  TargetMemo& targets_;
  const uint8_t* index_;
  uint64_t count_;
  bool firstFromZero_;
  uint64_t position_ = 0;
  uint32_t nextStart_ = 0;
};

// The intervals as they are written, in place into the reserved room.
// Each piece of a stretch is offered in order (a gap between details that
// may be empty, a detail), and kept unless it is empty or repeats the
// answer before. The slot at the count is written either way and only the
// count follows the choice: the choices follow the data, and a branch on
// them would be mispredicted at every other piece.
// prefixFirst is filled as the intervals come: each new interval is the
// first to start at or above every prefix up to its own that has none yet.
class IntervalWriter {
 public:
  explicit IntervalWriter(const TableBuild::Room& room)
      : starts_(room.starts), answers_(room.answers), room_(room.capacity), firsts_(room.firsts) {}

  // The most offers made at a time.
  static constexpr size_t kOfferSlots = 2;
  // Whether `offers` (at most kOfferSlots) more offers write inside the
  // room: each writes the slot at the count, which the one before may have
  // raised.
  bool roomFor(size_t offers) const { return room_ - n_ >= offers; }

  // The piece from `from` on answers `a`, where `offered` holds.
  void offer(bool offered, uint64_t from, const Answer& a) {
    uint64_t bits;
    std::memcpy(&bits, &a, sizeof bits);
    const bool fresh = offered & (bits != last_);
    const size_t own = size_t(from >> kLowBits);
    // A new prefix is reached at most once a prefix: a branch taken rarely.
    if (fresh & (own >= prefix_)) reach(own);
    starts_[n_] = uint16_t(from);
    answers_[n_] = a;
    last_ = fresh ? bits : last_;
    n_ += fresh;
  }

  // The number of intervals written.
  size_t finish() {
    reach(kPrefixCount);
    return n_;
  }

 private:
  // The interval at the count is the first at or above every prefix up to
  // `prefix` that has none yet.
  void reach(size_t prefix) {
    for (; prefix_ <= prefix; ++prefix_) firsts_[prefix_] = uint32_t(n_);
  }

  // No answer has these bits: no packed text comes that high.
  static constexpr uint64_t kNoAnswer = ~uint64_t(0);

  uint16_t* starts_;
  Answer* answers_;
  size_t room_;
  uint32_t* firsts_;
  size_t n_ = 0;
  size_t prefix_ = 0;
  uint64_t last_ = kNoAnswer;
};

// The intervals as the pieces of both indexes cut the address space: span
// by span (and gap by gap between spans), the details inside each.
// The number of intervals written into `room`, or 0 when the image is damaged.
size_t cutIntervals(EntryReader& spans, EntryReader& details, const TableBuild::Room& room) {
  Piece s, d;
  bool haveSpan = spans.next(&s), haveDetail = details.next(&d);
  if ((!haveSpan && !spans.done()) || (!haveDetail && !details.done())) return 0;
  IntervalWriter out(room);
  auto nextDetail = [&] {
    haveDetail = details.next(&d);
    return haveDetail || details.done();
  };
  uint64_t a = 0;
  while (a <= kLastAddress) {
    const bool spanCovers = haveSpan && s.from <= a;
    const uint64_t last = spanCovers ? s.to : haveSpan ? s.from - 1 : kLastAddress;
    const Answer* span = spanCovers ? &s.texts : nullptr;
    const uint8_t flag = spanCovers ? s.spanFlag : 0;
    // What the stretch answers where no detail covers an address; a detail
    // refines it (coveringAnswer's rule, taken a step at a time).
    const Answer alone = coveringAnswer<Answer>(TableBuild::kUnknownAnswer, span, flag, nullptr, inherited);
    // Details that end below the stretch lie in one that did not consult
    // them.
    while (haveDetail && d.to < a) {
      if (!nextDetail()) return 0;
    }
    if (detailsApply(spanCovers, flag)) {
      // Each detail that begins inside the stretch: the gap before it, then
      // the detail itself, as far as the stretch goes.
      while (haveDetail && d.from <= last) {
        if (!out.roomFor(IntervalWriter::kOfferSlots)) return 0;
        out.offer(d.from > a, a, alone);
        out.offer(true, std::max(d.from, a), pickTexts(d.texts, alone, inherited));
        if (d.to >= last) {
          a = last + 1;
          break;
        }
        a = d.to + 1;
        if (!nextDetail()) return 0;
      }
    }
    if (!out.roomFor(1)) return 0;
    out.offer(a <= last, a, alone);
    a = last + 1;
    if (spanCovers) {
      haveSpan = spans.next(&s);
      if (!haveSpan && !spans.done()) return 0;
    }
  }
  const size_t count = out.finish();
  // Entries no interval reached are checked too.
  while (haveSpan) haveSpan = spans.next(&s);
  while (haveDetail) haveDetail = details.next(&d);
  return spans.done() && details.done() ? count : 0;
}

}  // namespace

// The room of a table whose reserveRoom succeeded.
TableBuild::Room TableBuild::roomOf(LookupTable* t) {
  return Room{t->lowStarts_.data, t->answers_.data, t->answers_.size, t->prefixFirst_.data};
}

TableStatus TableBuild::build(const GazetView& view, LookupTable* out, OwnedBytes* image) {
  ZeroByteMap zeros;
  TargetMemo targets;
  if (!zeros.map(view.recordArea) || !targets.allocate()) return TableStatus::kNoMemory;
  PackedTexts texts(zeros);
  EntryReader spans(view, texts, targets, view.spanIndex, view.spanCount, true);
  EntryReader details(view, texts, targets, view.detailIndex, view.detailCount, false);

  LookupTable t;
  // Each entry adds at most two boundaries; reserving that bound spares the
  // copies of growing (the room left over is given back below). The writer
  // offers two pieces at a time, each written a slot ahead of the count
  // whether kept or not: two slots more keep every offer of a sound image
  // inside the room.
  const uint64_t bound = 2 * (view.spanCount + view.detailCount) + 1 + IntervalWriter::kOfferSlots;
  if (bound > SIZE_MAX / sizeof(Answer) || !t.reserveRoom(size_t(bound))) return TableStatus::kNoMemory;
  const size_t count = cutIntervals(spans, details, roomOf(&t));
  if (count == 0) return TableStatus::kDamaged;
  t.keepIntervals(count);
  // The end of the furthest text: the records checked that it ends inside
  // the area.
  uint64_t textsEnd = 0;
  if (const uint64_t furthest = texts.furthest()) {
    uint32_t length = 0;
    if (!zeros.lengthAt(furthest - 1, &length)) return TableStatus::kDamaged;
    textsEnd = furthest + length;
  }
  const TableStatus placed = t.placeTexts(view, textsEnd, image);
  if (placed != TableStatus::kBuilt) return placed;
  if (!t.fillPrefixTables()) return TableStatus::kNoMemory;
  *out = std::move(t);
  return TableStatus::kBuilt;
}

TableStatus buildLookupTable(const GazetView& view, LookupTable* out, OwnedBytes* image) {
  return TableBuild::build(view, out, image);
}

}  // namespace gazet
