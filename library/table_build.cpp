// The build of the lookup table: one pass over each index, side by side,
// every record decoded and checked once, the intervals written as the two
// indexes' pieces cut the address space.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>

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

// Reads one index in order, decoding and checking every entry once (the
// starts ascend, the record decodes with everything it names inside the
// image).
class EntryReader {
 public:
  EntryReader(const GazetView& view, const ZeroByteMap& zeros, const uint8_t* index,
              uint64_t count, bool firstFromZero)
      : area_(view.recordArea), zeros_(zeros), index_(index), count_(count),
        firstFromZero_(firstFromZero) {
    if (count_ > 0) nextStart_ = getU32(index_ + IndexEntry::kStartAt);
  }

  // The next entry's piece; false at the end (done() then true) or when an
  // entry does not decode or does not ascend.
  bool next(Piece* out) {
    if (position_ == count_) return false;
    const uint8_t* e = index_ + position_ * kIndexEntrySize;
    const uint32_t start = nextStart_;
    DecodedRecord rec;
    const auto measure = [this](uint64_t at, uint32_t* length) { return zeros_.lengthAt(at, length); };
    if (!decodeRecordWith(area_, getU24(e + IndexEntry::kAreaOffsetAt), &rec, measure)) return false;
    uint64_t segmentEnd = kLastAddress;
    if (position_ + 1 < count_) {
      nextStart_ = getU32(e + kIndexEntrySize + IndexEntry::kStartAt);
      if (nextStart_ <= start) return false;
      segmentEnd = nextStart_ - 1;
    }
    out->from = (position_ == 0 && firstFromZero_) ? 0 : start;
    out->to = std::min(segmentEnd, uint64_t(start) + rec.length);
    out->texts = LookupAnswer{slot(rec.country), slot(rec.area)};
    out->spanFlag = rec.head.spanFlag;
    ++position_;
    return true;
  }
  // Every entry read and checked: a false next() then means the end.
  bool done() const { return position_ == count_; }
  // The end of the furthest text decoded so far.
  uint64_t textsEnd() const { return textsEnd_; }

 private:
  // A text as the answer holds it. The form decides without a branch, as
  // the forms of neighbouring records follow no pattern.
  uint32_t slot(const TextRef& ref) {
    static constexpr uint32_t kFormText[] = {packText(kEmptyAt, 0), 0, 0, kInheritedText,
                                             kUnknownAnswer.country};
    static_assert(std::size(kFormText) == KindsByForms::kFormCount);
    const bool inArea = ref.form == TextForm::kInline || ref.form == TextForm::kRef;
    const uint64_t end = uint64_t(ref.areaOffset) + ref.length + 1;
    textsEnd_ = std::max(textsEnd_, inArea ? end : 0);
    return inArea ? packText(kRecordTextsAt + ref.areaOffset, ref.length) : kFormText[size_t(ref.form)];
  }

  ByteSpan area_;
  const ZeroByteMap& zeros_;
  const uint8_t* index_;
  uint64_t count_;
  bool firstFromZero_;
  uint64_t textsEnd_ = 0;
  uint64_t position_ = 0;
  uint32_t nextStart_ = 0;
};

// The intervals as the pieces of both indexes cut the address space: span
// by span (and gap by gap between spans), the details inside each.
// The prefix table is filled as the intervals come: prefixFloor[p] is the
// last interval whose start is not above p's first address, so each new
// interval closes the prefixes whose first address lies below its start.
bool cutIntervals(EntryReader& spans, EntryReader& details, LookupTable* t) {
  Piece s, d;
  bool haveSpan = spans.next(&s), haveDetail = details.next(&d);
  if ((!haveSpan && !spans.done()) || (!haveDetail && !details.done())) return false;
  constexpr unsigned kShift = 32 - kPrefixBits;
  constexpr size_t kPrefixes = size_t(1) << kPrefixBits;
  t->prefixFloor.resize(kPrefixes + 1);
  uint32_t* floors = t->prefixFloor.data();
  size_t prefix = 0;
  IntervalArray& out = t->intervals;
  auto emit = [&](uint64_t from, const LookupAnswer& a) {
    if (!out.empty() && out.back().answer.country == a.country && out.back().answer.area == a.area) {
      return true;
    }
    const size_t below = size_t((from + (uint64_t(1) << kShift) - 1) >> kShift);
    for (; prefix < below; ++prefix) floors[prefix] = uint32_t(out.size() - 1);
    return out.push(Interval{uint32_t(from), a});
  };
  uint64_t a = 0;
  while (a <= kLastAddress) {
    const bool spanCovers = haveSpan && s.from <= a;
    const uint64_t last = spanCovers ? s.to : haveSpan ? s.from - 1 : kLastAddress;
    const LookupAnswer* span = spanCovers ? &s.texts : nullptr;
    const uint8_t flag = spanCovers ? s.spanFlag : 0;
    const bool apply = detailsApply(spanCovers, flag);
    while (a <= last) {
      while (haveDetail && d.to < a) {
        haveDetail = details.next(&d);
        if (!haveDetail && !details.done()) return false;
      }
      if (apply && haveDetail && d.from <= a) {
        if (!emit(a, coveringAnswer(kUnknownAnswer, span, flag, &d.texts, inherited))) return false;
        a = std::min(d.to, last) + 1;
      } else {
        if (!emit(a, coveringAnswer<LookupAnswer>(kUnknownAnswer, span, flag, nullptr, inherited))) return false;
        a = apply && haveDetail && d.from <= last ? d.from : last + 1;
      }
    }
    if (spanCovers) {
      haveSpan = spans.next(&s);
      if (!haveSpan && !spans.done()) return false;
    }
  }
  for (; prefix <= kPrefixes; ++prefix) floors[prefix] = uint32_t(out.size() - 1);
  // Entries no interval reached are checked too.
  while (haveSpan) haveSpan = spans.next(&s);
  while (haveDetail) haveDetail = details.next(&d);
  return spans.done() && details.done();
}

// prefixAnswer[q] from the floors: the interval at q's first address
// answers the whole prefix unless the next one starts inside it; then the
// intervals from it to the floor of the next prefix are to be searched.
void fillPrefixAnswers(LookupTable* t) {
  constexpr unsigned kShift = 32 - kAnswerPrefixBits;
  constexpr unsigned kFloorsPerAnswer = 1u << (kPrefixBits - kAnswerPrefixBits);
  constexpr size_t kAnswers = size_t(1) << kAnswerPrefixBits;
  static_assert(kAnswerPrefixBits <= kPrefixBits);
  t->prefixAnswer.resize(kAnswers);
  const uint32_t* floors = t->prefixFloor.data();
  const Interval* intervals = t->intervals.data();
  const size_t count = t->intervals.size();
  for (size_t q = 0; q < kAnswers; ++q) {
    const uint32_t i = floors[q * kFloorsPerAnswer];
    const uint64_t last = (uint64_t(q) << kShift) + ((uint64_t(1) << kShift) - 1);
    const bool alone = i + 1 == count || intervals[i + 1].start > last;
    const uint32_t n = floors[(q + 1) * kFloorsPerAnswer] - i + 1;
    const uint32_t marked = n <= kMaxMarkedIntervals ? n : 0;
    t->prefixAnswer[q] = alone ? intervals[i].answer : LookupAnswer{kSearchMark | marked, i};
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
  EntryReader spans(view, zeros, view.spanIndex, view.spanCount, true);
  EntryReader details(view, zeros, view.detailIndex, view.detailCount, false);

  LookupTable t;
  // Each entry adds at most two boundaries; reserving that bound spares the
  // copies of growing (the room left over is given back below).
  const uint64_t bound = 2 * (view.spanCount + view.detailCount) + 1;
  if (bound > SIZE_MAX / sizeof(Interval) || !t.intervals.allocate(size_t(bound))) {
    throw std::bad_alloc();
  }
  if (!cutIntervals(spans, details, &t)) return false;
  t.intervals.shrinkToFit();
  if (!placeTexts(view, std::max(spans.textsEnd(), details.textsEnd()), image, &t)) return false;
  fillPrefixAnswers(&t);
  *out = std::move(t);
  return true;
}

}  // namespace gazet
