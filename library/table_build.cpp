// The build of the lookup table: one pass over each index, side by side,
// every record decoded and checked once, the intervals written as the two
// indexes' pieces cut the address space.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "common/huge_pages.h"
#include "gazetfmt/covering_answer.h"
#include "gazetfmt/record_decoder.h"
#include "library/lookup_table.h"
#include "library/zero_byte_map.h"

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
// A piece's text that it takes from the covering span (kinds 10 to 15); no
// packed text has it, as no text lies that far on.
constexpr uint32_t kInheritedText = 0xFFFFFFFF;

// A text as an answer holds it: offset and length (the length the record's
// check measured).
constexpr uint32_t packText(uint32_t offset, uint32_t length) {
  return offset | std::min(length, kLongTextLength) << kTextOffsetBits;
}

constexpr LookupAnswer kUnknownAnswer{packText(kUnknownAt, sizeof kUnknownCountryText - 1),
                                      packText(kEmptyAt, 0)};

bool inherited(uint32_t text) { return text == kInheritedText; }

// The stretch of addresses that one index entry answers, by the resolution
// every reader follows: an entry answers from its own start (the first span
// entry from 0) up to its own end or the next entry's start, whichever comes
// first. (The searches also give up above the end of an index's last entry;
// that bound adds nothing, since every earlier entry stops before the last
// entry's start.)
struct Piece {
  uint64_t from = 0, to = 0;
  LookupAnswer texts;  // packed texts, or kInheritedText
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
    return packText(kRecordTextsAt + at, length);
  }
  static constexpr uint32_t formText(TextForm form) {
    return form == TextForm::kSpan      ? kInheritedText
           : form == TextForm::kUnknown ? kUnknownAnswer.country
                                        : packText(kEmptyAt, 0);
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
  TargetMemo() : targets_(new uint32_t[kSlots]), texts_(new LookupAnswer[kSlots]) {
    std::fill_n(targets_.get(), kSlots, kNoTarget);
  }

  bool textsOf(ByteSpan area, uint32_t target, PackedTexts& texts, LookupAnswer* out) {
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
  // is read only on a hit.
  std::unique_ptr<uint32_t[]> targets_;
  std::unique_ptr<LookupAnswer[]> texts_;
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
  explicit IntervalWriter(LookupTable* t)
      : t_(t), starts_(t->lowStarts.data()), answers_(t->answers.room()),
        room_(std::min(t->lowStarts.size(), t->answers.capacity())),
        firsts_(t->prefixFirst.data()) {}

  // The most offers made at a time.
  static constexpr size_t kOfferSlots = 2;
  // Whether `offers` (at most kOfferSlots) more offers write inside the
  // room: each writes the slot at the count, which the one before may have
  // raised.
  bool roomFor(size_t offers) const { return room_ - n_ >= offers; }

  // The piece from `from` on answers `a`, where `offered` holds.
  void offer(bool offered, uint64_t from, const LookupAnswer& a) {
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

  void finish() {
    t_->lowStarts = TableSlice<uint16_t>(starts_, n_);
    t_->answers.setSize(n_);
    reach(kPrefixCount);
  }

 private:
  // The interval at the count is the first at or above every prefix up to
  // `prefix` that has none yet.
  void reach(size_t prefix) {
    for (; prefix_ <= prefix; ++prefix_) firsts_[prefix_] = uint32_t(n_);
  }

  // No answer has these bits: no packed text comes that high.
  static constexpr uint64_t kNoAnswer = ~uint64_t(0);

  LookupTable* t_;
  uint16_t* starts_;
  LookupAnswer* answers_;
  size_t room_;
  uint32_t* firsts_;
  size_t n_ = 0;
  size_t prefix_ = 0;
  uint64_t last_ = kNoAnswer;
};

// The intervals as the pieces of both indexes cut the address space: span
// by span (and gap by gap between spans), the details inside each.
bool cutIntervals(EntryReader& spans, EntryReader& details, LookupTable* t) {
  Piece s, d;
  bool haveSpan = spans.next(&s), haveDetail = details.next(&d);
  if ((!haveSpan && !spans.done()) || (!haveDetail && !details.done())) return false;
  IntervalWriter out(t);
  auto nextDetail = [&] {
    haveDetail = details.next(&d);
    return haveDetail || details.done();
  };
  uint64_t a = 0;
  while (a <= kLastAddress) {
    const bool spanCovers = haveSpan && s.from <= a;
    const uint64_t last = spanCovers ? s.to : haveSpan ? s.from - 1 : kLastAddress;
    const LookupAnswer* span = spanCovers ? &s.texts : nullptr;
    const uint8_t flag = spanCovers ? s.spanFlag : 0;
    // What the stretch answers where no detail covers an address; a detail
    // refines it (coveringAnswer's rule, taken a step at a time).
    const LookupAnswer alone = coveringAnswer<LookupAnswer>(kUnknownAnswer, span, flag, nullptr, inherited);
    // Details that end below the stretch lie in one that did not consult
    // them.
    while (haveDetail && d.to < a) {
      if (!nextDetail()) return false;
    }
    if (detailsApply(spanCovers, flag)) {
      // Each detail that begins inside the stretch: the gap before it, then
      // the detail itself, as far as the stretch goes.
      while (haveDetail && d.from <= last) {
        if (!out.roomFor(IntervalWriter::kOfferSlots)) return false;
        out.offer(d.from > a, a, alone);
        out.offer(true, std::max(d.from, a), pickTexts(d.texts, alone, inherited));
        if (d.to >= last) {
          a = last + 1;
          break;
        }
        a = d.to + 1;
        if (!nextDetail()) return false;
      }
    }
    if (!out.roomFor(1)) return false;
    out.offer(a <= last, a, alone);
    a = last + 1;
    if (spanCovers) {
      haveSpan = spans.next(&s);
      if (!haveSpan && !spans.done()) return false;
    }
  }
  out.finish();
  // Entries no interval reached are checked too.
  while (haveSpan) haveSpan = spans.next(&s);
  while (haveDetail) haveDetail = details.next(&d);
  return spans.done() && details.done();
}

// Where the tables lie in LookupTable::prefixBlock: the prefix tables,
// then (on a line of its own) the room for the 16-bit starts, last so that
// the room the build leaves over is given back in place.
constexpr size_t kPrefixAnswerAt = 0;
constexpr size_t kPrefixFirstAt = kPrefixAnswerAt + kPrefixCount * sizeof(LookupAnswer);
constexpr size_t kPrefixNeighboursAt = kPrefixFirstAt + (kPrefixCount + 1) * sizeof(uint32_t);
constexpr size_t kStartsAt = roundUpTo(kPrefixNeighboursAt + kPrefixCount * sizeof(uint32_t), 64);
static_assert(kPrefixFirstAt % alignof(uint32_t) == 0 && kStartsAt % alignof(uint16_t) == 0);

template <typename T>
TableSlice<T> sliceOf(uint8_t* block, size_t at, size_t count) {
  return TableSlice<T>(reinterpret_cast<T*>(block + at), count);
}

// The slices of the tables in the block as it lies now, lowStarts with
// `starts` values.
void placePrefixTables(LookupTable* t, size_t starts) {
  uint8_t* block = t->prefixBlock.data.get();
  t->prefixAnswer = sliceOf<LookupAnswer>(block, kPrefixAnswerAt, kPrefixCount);
  t->prefixFirst = sliceOf<uint32_t>(block, kPrefixFirstAt, kPrefixCount + 1);
  t->prefixNeighbours = sliceOf<uint32_t>(block, kPrefixNeighboursAt, kPrefixCount);
  t->lowStarts = sliceOf<uint16_t>(block, kStartsAt, starts);
}

// The block with room for `startsRoom` starts, which lowStarts spans until
// the build cuts it to the starts it wrote. False when memory is short.
bool allocatePrefixBlock(size_t startsRoom, LookupTable* t) {
  if (startsRoom > (SIZE_MAX - kStartsAt) / sizeof(uint16_t) ||
      !t->prefixBlock.allocate(kStartsAt + startsRoom * sizeof(uint16_t))) {
    return false;
  }
  placePrefixTables(t, startsRoom);
  return true;
}

// Gives back the room behind the starts written; a block of the C heap may
// move as it shrinks.
void shrinkPrefixBlock(LookupTable* t) {
  const size_t starts = t->lowStarts.size();
  t->prefixBlock.shrinkTo(kStartsAt + starts * sizeof(uint16_t));
  placePrefixTables(t, starts);
}

// The kPartCount + 1 positions of a prefix of many intervals (its starts
// from `first` to `end`): where each part's starts begin, then `end`.
void appendParts(const uint16_t* starts, uint32_t first, uint32_t end, std::vector<uint32_t>* out) {
  uint32_t i = first;
  for (uint32_t part = 0; part < kPartCount; ++part) {
    const uint32_t partStart = part << (kLowBits - kPartBits);
    while (i < end && starts[i] < partStart) ++i;
    out->push_back(i);
  }
  out->push_back(end);
}

// prefixAnswer[q] and prefixNeighbours[q] from prefixFirst: a prefix in
// which no interval starts, or one only at its first address, has one
// answer; the others are searched.
void fillPrefixTables(LookupTable* t) {
  const uint32_t* firsts = t->prefixFirst.data();
  const uint16_t* starts = t->lowStarts.data();
  const LookupAnswer* answers = t->answers.data();
  uint32_t below = 0;  // the last prefix so far in which an interval starts
  for (size_t q = 0; q < kPrefixCount; ++q) {
    const uint32_t first = firsts[q], count = firsts[q + 1] - first;
    LookupAnswer& entry = t->prefixAnswer[q];
    // The first interval starts at 0: a prefix with none of its own lies
    // above it.
    if (count == 0) {
      entry = answers[first - 1];
    } else if (count == 1 && starts[first] == 0) {
      entry = answers[first];
    } else if (count <= kMaxMarkedIntervals) {
      entry = LookupAnswer{kSearchMark | count, first};
    } else {
      entry = LookupAnswer{kSearchMark, uint32_t(t->partFirst.size())};
      appendParts(starts, first, first + count, &t->partFirst);
    }
    t->prefixNeighbours[q] = below;
    if (count != 0) below = uint32_t(q);
  }
  uint32_t above = 0;  // the first prefix above q in which an interval starts
  for (size_t q = kPrefixCount; q-- > 0;) {
    t->prefixNeighbours[q] |= above << 16;
    if (firsts[q + 1] != firsts[q]) above = uint32_t(q);
  }
}

// The library's texts in the 16 bytes at `head`.
void writeOwnTexts(uint8_t* head) {
  std::memset(head, 0, kRecordTextsAt);
  std::memcpy(head + kUnknownAt, kUnknownCountryText, sizeof kUnknownCountryText);
}

// The library's texts, the record area up to `textsEnd` and the spare
// bytes: in the image's own block where the header leaves room in front of
// the record area and the indexes behind it, else copied into a block of
// their own. False when the texts would not fit kTextOffsetBits (a text
// that runs on far beyond the record area: no file the tool writes).
bool placeTexts(const GazetView& view, uint64_t textsEnd, OwnedBytes* image, LookupTable* t) {
  if (kRecordTextsAt + textsEnd > kTextOffsetMask) return false;
  const size_t keep = size_t(textsEnd);
  const size_t total = kRecordTextsAt + keep + kTextSpareBytes;
  const size_t areaAt = size_t(view.recordArea.data() - view.image.data());
  if (image != nullptr && image->data.get() == view.image.data() && areaAt >= kRecordTextsAt &&
      areaAt + keep + kTextSpareBytes <= image->size) {
    uint8_t* head = image->data.get() + areaAt - kRecordTextsAt;
    writeOwnTexts(head);
    std::memset(head + kRecordTextsAt + keep, 0, kTextSpareBytes);
    image->shrinkTo(areaAt + keep + kTextSpareBytes);
    t->texts.adopt(std::move(*image), areaAt - kRecordTextsAt, total);
    return true;
  }
  OwnedBytes block;
  if (!block.allocate(total)) throw std::bad_alloc();
  writeOwnTexts(block.data.get());
  if (keep > 0) std::memcpy(block.data.get() + kRecordTextsAt, view.recordArea.data(), keep);
  std::memset(block.data.get() + kRecordTextsAt + keep, 0, kTextSpareBytes);
  t->texts.adopt(std::move(block), 0, total);
  return true;
}

}  // namespace

bool buildLookupTable(const GazetView& view, LookupTable* out, OwnedBytes* image) {
  const ZeroByteMap zeros(view.recordArea);
  PackedTexts texts(zeros);
  TargetMemo targets;
  EntryReader spans(view, texts, targets, view.spanIndex, view.spanCount, true);
  EntryReader details(view, texts, targets, view.detailIndex, view.detailCount, false);

  LookupTable t;
  // Each entry adds at most two boundaries; reserving that bound spares the
  // copies of growing (the room left over is given back below). The writer
  // offers two pieces at a time, each written a slot ahead of the count
  // whether kept or not: two slots more keep every offer of a sound image
  // inside the room.
  const uint64_t bound = 2 * (view.spanCount + view.detailCount) + 1 + IntervalWriter::kOfferSlots;
  if (bound > SIZE_MAX / sizeof(LookupAnswer) || !allocatePrefixBlock(size_t(bound), &t) ||
      !t.answers.allocate(size_t(bound))) {
    throw std::bad_alloc();
  }
  if (!cutIntervals(spans, details, &t)) return false;
  shrinkPrefixBlock(&t);
  t.answers.shrinkToFit();
  // The end of the furthest text: the records checked that it ends inside
  // the area.
  uint64_t textsEnd = 0;
  if (const uint64_t furthest = texts.furthest()) {
    uint32_t length = 0;
    if (!zeros.lengthAt(furthest - 1, &length)) return false;
    textsEnd = furthest + length;
  }
  if (!placeTexts(view, textsEnd, image, &t)) return false;
  fillPrefixTables(&t);
  *out = std::move(t);
  return true;
}

}  // namespace gazet
