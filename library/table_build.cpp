// The build of the lookup table: one pass over each index, side by side,
// every record decoded and checked once, the intervals written as the two
// indexes' pieces cut the address space.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "common/compiler.h"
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
  // `capacity` slots of each, and the first interval of every prefix q
  // (firsts[q * firstsStride]).
  struct Room {
    uint16_t* starts;
    Answer* answers;
    size_t capacity;
    uint32_t* firsts;
    size_t firstsStride;
  };
  static Room roomOf(LookupTable* t);

  static TableStatus build(const GazetView& view, LookupTable* out, OwnedBytes* image,
                           const BuildThreads& threads);

 private:
  static TableStatus buildWith(const GazetView& view, LookupTable* out, OwnedBytes* image, unsigned threads,
                               WorkerThread* beside);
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
class TextPacker {
 public:
  explicit TextPacker(const ZeroByteMap& zeros) : zeros_(zeros) {}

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
// in the area, and
// the target's head, body and text lengths are then read again from memory
// that has long left the cache. A target's texts depend on the target alone
// (decodeTargetWith), so a slot answers every later reference to it. One
// slot a target, direct-mapped: 4096 of them (48 KiB) catch most
// references.
class TargetMemo {
  static constexpr unsigned kSlotBits = 12;
  static constexpr size_t kSlots = size_t(1) << kSlotBits;

 public:
  // The bytes a memo takes.
  static constexpr size_t kSize = kSlots * (sizeof(uint32_t) + sizeof(Answer));
  // The memo in the kSize bytes at `room` (aligned for an Answer), which
  // it leaves to its caller.
  void place(uint8_t* room) {
    targets_ = reinterpret_cast<uint32_t*>(room);
    texts_ = reinterpret_cast<Answer*>(room + kSlots * sizeof(uint32_t));
    std::fill_n(targets_, kSlots, kNoTarget);
  }

  bool textsOf(ByteSpan area, uint32_t target, TextPacker& texts, Answer* out) {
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
  // No target lies this far: an area offset takes 24 bits.
  static constexpr uint32_t kNoTarget = 0xFFFFFFFF;
  // Apart, so that the targets of many slots share a line, and a texts' line
  // is read only on a hit: every target, then every slot's texts.
  uint32_t* targets_ = nullptr;
  Answer* texts_ = nullptr;
};

// The entries [from, to) of one index of `count`, in order.
struct EntrySlice {
  const uint8_t* index = nullptr;
  uint64_t count = 0;
  uint64_t from = 0, to = 0;
};

// Reads a slice of one index in order, decoding and checking every entry
// once (the starts ascend, also into the entry after the slice; the record
// decodes with everything it names inside the image).
class EntryReader {
 public:
  EntryReader(const GazetView& view, TextPacker& texts, TargetMemo& targets, const EntrySlice& slice,
              bool firstFromZero)
      : area_(view.recordArea), texts_(texts), targets_(targets), index_(slice.index),
        count_(slice.count), end_(slice.to), position_(slice.from), firstFromZero_(firstFromZero) {
    if (position_ < end_) nextStart_ = getU32(index_ + position_ * kIndexEntrySize + IndexEntry::kStartAt);
  }

  // The next entry's piece; false at the end (done() then true) or when an
  // entry does not decode or does not ascend. Inlined into the cut: through
  // a call, each piece went out to memory and back, and the cut waited for
  // it.
  GAZET_ALWAYS_INLINE bool next(Piece* out) {
    if (position_ == end_) return false;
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
  bool done() const { return position_ == end_; }

 private:
  ByteSpan area_;
  TextPacker& texts_;
  TargetMemo& targets_;
  const uint8_t* index_;
  uint64_t count_, end_, position_;
  bool firstFromZero_;
  uint32_t nextStart_ = 0;
};

// The intervals as they are written, in place into the reserved room.
// Each piece of a stretch is offered in order (a gap between details that
// may be empty, a detail), and kept unless it is empty or repeats the
// answer before. The slot at the count is written either way and only the
// count follows the choice: the choices follow the data, and a branch on
// them would be mispredicted at every other piece.
// The first interval of every prefix is noted as the intervals come: each
// new interval is the first to start at or above every prefix up to its
// own that has none yet.
class IntervalWriter {
 public:
  // Writes into `room` the intervals of a stretch of the address space
  // and the firsts of the prefixes from `firstPrefix` to `lastPrefix`,
  // those whose first address lies in the stretch.
  IntervalWriter(const TableBuild::Room& room, size_t firstPrefix, size_t lastPrefix)
      : starts_(room.starts), answers_(room.answers), room_(room.capacity), firsts_(room.firsts),
        stride_(room.firstsStride), prefix_(firstPrefix), lastPrefix_(lastPrefix) {}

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
    reach(lastPrefix_);
    return n_;
  }

 private:
  // The interval at the count is the first at or above every prefix up to
  // `prefix` that has none yet.
  void reach(size_t prefix) {
    for (; prefix_ <= prefix; ++prefix_) firsts_[prefix_ * stride_] = uint32_t(n_);
  }

  // No answer has these bits: no packed text comes that high.
  static constexpr uint64_t kNoAnswer = ~uint64_t(0);

  uint16_t* starts_;
  Answer* answers_;
  size_t room_;
  uint32_t* firsts_;
  size_t stride_;
  size_t n_ = 0;
  size_t prefix_, lastPrefix_;
  uint64_t last_ = kNoAnswer;
};

// One part of the cut: a stretch of the address space from `from` to
// `to`, and the entries whose pieces lie in it.
struct Part {
  uint64_t from = 0, to = kLastAddress;
  size_t firstPrefix = 0, lastPrefix = kPrefixCount - 1;
  EntrySlice spans, details;
};

// The next piece of `entries` into `out`, whether there is one into `have`;
// false when an entry is damaged. Inlined as next() is: through a call, the
// piece went out to memory and back.
GAZET_ALWAYS_INLINE inline bool advance(EntryReader& entries, Piece* out, bool* have) {
  *have = entries.next(out);
  return *have || entries.done();
}

// The intervals of a part as the pieces of both indexes cut it: span by
// span (and gap by gap between spans), the details inside each. The number
// of intervals written into `room`, or 0 when the image is damaged.
size_t cutIntervals(EntryReader& spans, EntryReader& details, const Part& part,
                    const TableBuild::Room& room) {
  Piece s, d;
  bool haveSpan = spans.next(&s), haveDetail = details.next(&d);
  if ((!haveSpan && !spans.done()) || (!haveDetail && !details.done())) return 0;
  IntervalWriter out(room, part.firstPrefix, part.lastPrefix);
  uint64_t a = part.from;
  while (a <= part.to) {
    const bool spanCovers = haveSpan && s.from <= a;
    const uint64_t last = std::min(spanCovers ? s.to : haveSpan ? s.from - 1 : kLastAddress, part.to);
    const Answer* span = spanCovers ? &s.texts : nullptr;
    const uint8_t flag = spanCovers ? s.spanFlag : 0;
    // What the stretch answers where no detail covers an address; a detail
    // refines it (coveringAnswer's rule, taken a step at a time).
    const Answer alone = coveringAnswer<Answer>(TableBuild::kUnknownAnswer, span, flag, nullptr, inherited);
    // Details that end below the stretch lie in one that did not consult
    // them.
    while (haveDetail && d.to < a) {
      if (!advance(details, &d, &haveDetail)) return 0;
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
        if (!advance(details, &d, &haveDetail)) return 0;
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

// The most threads a build runs on, and the parts it cuts the address
// space into for each: threads take the next part as they finish one, so
// that parts of unlike cost even out.
constexpr unsigned kMaxThreads = 16;
constexpr unsigned kPartsPerThread = 3;
constexpr unsigned kMaxParts = kMaxThreads * kPartsPerThread;

// The start of entry i of an index.
uint32_t startOf(const uint8_t* index, uint64_t i) { return getU32(index + i * kIndexEntrySize + IndexEntry::kStartAt); }

// How many entries from the first on start at or below `address`, by
// bisection. For a larger address it is never smaller, even over an index
// whose starts do not ascend: the slices it cuts still cover every entry.
uint64_t entriesUpTo(const uint8_t* index, uint64_t count, uint32_t address) {
  uint64_t lo = 0, hi = count;
  while (lo < hi) {
    const uint64_t mid = lo + (hi - lo) / 2;
    if (startOf(index, mid) <= address) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// The first prefix whose first address is at or above `address`.
size_t prefixFrom(uint64_t address) { return size_t((address + 0xFFFF) >> kLowBits); }

// The span at which the entries of both indexes that start below it reach
// `target` (at least 1, at most the last span), by bisection over the spans.
uint64_t spanReaching(const GazetView& view, uint64_t target) {
  uint64_t lo = 1, hi = view.spanCount - 1;
  while (lo < hi) {
    const uint64_t mid = lo + (hi - lo) / 2;
    const uint32_t at = startOf(view.spanIndex, mid);
    if (mid + (at == 0 ? 0 : entriesUpTo(view.detailIndex, view.detailCount, at - 1)) >= target) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

// Up to `wanted` parts of about as many entries each, cut where a span
// starts: each part's stretch runs from its first span's start to the
// next part's (the first from 0, the last to the end). Every detail whose
// piece may reach into a part's stretch is in its slice, and the slices
// of neighbours share an entry, so that every entry and every pair of
// neighbours is checked. Starts that do not ascend make one part, which
// finds them. The number of parts.
unsigned planParts(const GazetView& view, unsigned wanted, Part* parts) {
  const unsigned most = wanted < kMaxParts ? wanted : kMaxParts;
  uint64_t firstSpan[kMaxParts + 1] = {0};
  unsigned n = 1;
  // The entries of an image in memory fit a size_t (each takes 7 bytes),
  // and floor(entries i / most) is taken without a product that could
  // pass it: no 64-bit division on a 32-bit target.
  const size_t entries = size_t(view.spanCount + view.detailCount);
  const size_t step = entries / most, rest = entries % most;
  for (unsigned i = 1; i < most && view.spanCount > 1; ++i) {
    const uint64_t span = spanReaching(view, step * i + rest * i / most);
    if (span > firstSpan[n - 1]) firstSpan[n++] = span;
  }
  uint32_t at[kMaxParts] = {0};
  for (unsigned i = 1; i < n; ++i) {
    at[i] = startOf(view.spanIndex, firstSpan[i]);
    if (at[i] <= at[i - 1]) n = 1;
  }
  firstSpan[n] = view.spanCount;
  uint64_t detailFrom = 0;
  for (unsigned i = 0; i < n; ++i) {
    Part& p = parts[i];
    p.from = at[i];
    p.to = i + 1 < n ? uint64_t(at[i + 1]) - 1 : kLastAddress;
    p.firstPrefix = prefixFrom(p.from);
    p.lastPrefix = i + 1 < n ? prefixFrom(at[i + 1]) - 1 : kPrefixCount - 1;
    p.spans = EntrySlice{view.spanIndex, view.spanCount, firstSpan[i], firstSpan[i + 1]};
    uint64_t detailTo = view.detailCount;
    if (i + 1 < n) {
      // The last detail that starts at or below the next part's first address.
      const uint64_t upTo = entriesUpTo(view.detailIndex, view.detailCount, at[i + 1]);
      detailTo = std::max(upTo, detailFrom + 1);
      if (detailTo > view.detailCount) detailTo = view.detailCount;
    }
    p.details = EntrySlice{view.detailIndex, view.detailCount, detailFrom, detailTo};
    detailFrom = detailTo > 0 ? detailTo - 1 : 0;
  }
  return n;
}

// One part's cut, run on a thread of its own: its room, its memo of
// targets, and what it found.
struct PartCut {
  Part part;
  TableBuild::Room room{};
  size_t count = 0;       // intervals written, 0 for a damaged image
  uint64_t furthest = 0;  // TextPacker::furthest
};

// The parts of one build, which its threads take in turn.
struct PartQueue {
  const GazetView* view = nullptr;
  const ZeroByteMap* zeros = nullptr;
  PartCut* cuts = nullptr;
  unsigned count = 0;
  std::atomic<unsigned> next{0};
};

// A thread of the build: it cuts parts until none is left, with a memo of
// targets of its own.
struct Cutter {
  PartQueue* queue = nullptr;
  TargetMemo targets;

  static void run(void* argument);
};

// A share of a zero byte map's blocks, on a thread of its own.
struct ZeroBlocks {
  ZeroByteMap* zeros = nullptr;
  size_t from = 0, to = 0;

  static void map(void* argument) {
    ZeroBlocks& z = *static_cast<ZeroBlocks*>(argument);
    z.zeros->mapBlocks(z.from, z.to);
  }
};

// The zero byte map's blocks in `n` shares, on as many threads.
void mapZerosOn(ZeroByteMap* zeros, unsigned n) {
  ZeroBlocks shares[kMaxThreads];
  WorkerThread workers[kMaxThreads];
  const size_t blocks = zeros->wholeBlocks();
  for (unsigned i = 0; i < n; ++i) shares[i] = ZeroBlocks{zeros, blocks * i / n, blocks * (i + 1) / n};
  for (unsigned i = 1; i < n; ++i) startWorker(WorkerTask{ZeroBlocks::map, &shares[i]}, &workers[i]);
  ZeroBlocks::map(&shares[0]);
  for (unsigned i = 1; i < n; ++i) joinWorker(&workers[i]);
}

void Cutter::run(void* argument) {
  Cutter& cutter = *static_cast<Cutter*>(argument);
  PartQueue& q = *cutter.queue;
  for (unsigned i; (i = q.next.fetch_add(1, std::memory_order_relaxed)) < q.count;) {
    PartCut& c = q.cuts[i];
    TextPacker texts(*q.zeros);
    EntryReader spans(*q.view, texts, cutter.targets, c.part.spans, true);
    EntryReader details(*q.view, texts, cutter.targets, c.part.details, false);
    c.count = cutIntervals(spans, details, c.part, c.room);
    c.furthest = texts.furthest();
  }
}

bool sameAnswer(const Answer& a, const Answer& b) { return a.country == b.country && a.area == b.area; }

// The parts' intervals joined into one run from the first part's room on,
// each part's after the one before, its first dropped where it repeats
// the answer before it (a sound image cut whole would not have kept it);
// the firsts of every part's prefixes moved with them. The number of
// intervals.
size_t joinParts(PartCut* cuts, unsigned n) {
  uint16_t* starts = cuts[0].room.starts;
  Answer* answers = cuts[0].room.answers;
  size_t total = cuts[0].count;
  for (unsigned i = 1; i < n; ++i) {
    const PartCut& c = cuts[i];
    const size_t dropped = sameAnswer(c.room.answers[0], answers[total - 1]) ? 1 : 0;
    const size_t kept = c.count - dropped;
    std::memmove(starts + total, c.room.starts + dropped, kept * sizeof(uint16_t));
    std::memmove(answers + total, c.room.answers + dropped, kept * sizeof(Answer));
    for (size_t q = c.part.firstPrefix; q <= c.part.lastPrefix; ++q) {
      uint32_t& first = c.room.firsts[q * c.room.firstsStride];
      first = uint32_t(total + std::max<size_t>(first, dropped) - dropped);
    }
    total += kept;
  }
  return total;
}

}  // namespace

// The room of a table whose reserveRoom succeeded.
TableBuild::Room TableBuild::roomOf(LookupTable* t) {
  return Room{t->lowStarts_.data, t->answers_.data, t->answers_.size, t->buildFirsts(),
              LookupTable::kBuildFirstsStride};
}

TableStatus TableBuild::build(const GazetView& view, LookupTable* out, OwnedBytes* image,
                              const BuildThreads& threads) {
  // `beside` has run whenever the build returns, and before it changes the image.
  WorkerThread besideThread;
  const bool threaded = threads.threads > 1;
  if (threads.beside.work != nullptr) {
    if (threaded) {
      startWorker(threads.beside, &besideThread);
    } else {
      threads.beside.work(threads.beside.argument);
    }
  }
  const TableStatus status = buildWith(view, out, image, threaded ? threads.threads : 1, &besideThread);
  joinWorker(&besideThread);
  return status;
}

GAZET_COLD TableStatus TableBuild::buildWith(const GazetView& view, LookupTable* out, OwnedBytes* image, unsigned threads,
                                  WorkerThread* beside) {
  if (threads > kMaxThreads) threads = kMaxThreads;
  PartCut cuts[kMaxParts];
  Part parts[kMaxParts];
  const unsigned n = planParts(view, threads == 1 ? 1 : threads * kPartsPerThread, parts);
  if (threads > n) threads = n;
  ZeroByteMap zeros;
  if (!zeros.allocate(view.recordArea)) return TableStatus::kNoMemory;
  mapZerosOn(&zeros, threads);
  // Each entry adds at most two boundaries to its part; reserving that
  // bound spares the copies of growing (the room left over is given back
  // below). The writer offers two pieces at a time, each written a slot
  // ahead of the count whether kept or not: two slots more keep every
  // offer of a sound image inside the room.
  uint64_t bounds[kMaxParts], total = 0;
  for (unsigned i = 0; i < n; ++i) {
    const uint64_t entries = (parts[i].spans.to - parts[i].spans.from) + (parts[i].details.to - parts[i].details.from);
    bounds[i] = 2 * entries + 1 + IntervalWriter::kOfferSlots;
    total += bounds[i];
  }
  LookupTable t;
  // The threads' memos of targets behind the answers' room, which a table
  // as large comes by in a mapping of its own: they go back with the
  // room, where blocks of the C heap would leave their pages behind.
  if (total > SIZE_MAX / sizeof(Answer) || !t.reserveRoom(size_t(total), threads * TargetMemo::kSize)) {
    return TableStatus::kNoMemory;
  }
  uint8_t* memos = t.buildScratch();
  const Room room = roomOf(&t);
  size_t at = 0;
  for (unsigned i = 0; i < n; ++i) {
    cuts[i].part = parts[i];
    cuts[i].room = Room{room.starts + at, room.answers + at, size_t(bounds[i]), room.firsts, room.firstsStride};
    at += size_t(bounds[i]);
  }
  PartQueue queue;
  queue.view = &view;
  queue.zeros = &zeros;
  queue.cuts = cuts;
  queue.count = n;
  Cutter cutters[kMaxThreads];
  WorkerThread workers[kMaxThreads];
  for (unsigned i = 0; i < threads; ++i) {
    cutters[i].queue = &queue;
    cutters[i].targets.place(memos + i * TargetMemo::kSize);
    if (i > 0) startWorker(WorkerTask{Cutter::run, &cutters[i]}, &workers[i]);
  }
  Cutter::run(&cutters[0]);
  for (unsigned i = 1; i < threads; ++i) joinWorker(&workers[i]);
  uint64_t furthest = 0;
  bool sound = true;
  for (unsigned i = 0; i < n; ++i) {
    sound = sound && cuts[i].count != 0;
    furthest = std::max(furthest, cuts[i].furthest);
  }
  if (!sound) return TableStatus::kDamaged;
  const size_t count = joinParts(cuts, n);
  joinWorker(beside);
  t.keepIntervals(count);
  // The end of the furthest text: the records checked that it ends inside
  // the area.
  uint64_t textsEnd = 0;
  if (furthest != 0) {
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

TableStatus buildLookupTable(const GazetView& view, LookupTable* out, OwnedBytes* image,
                             const BuildThreads& threads) {
  return TableBuild::build(view, out, image, threads);
}

}  // namespace gazet
