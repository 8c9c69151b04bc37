#include "library/lookup_table.h"

#include <cstdint>
#include <cstring>

#include "common/compiler.h"

namespace gazet {

// The lines of both texts of an answer, first and last byte.
inline void LookupTable::prefetchTexts(const Answer& a) const {
  const uint8_t* country = texts_.data + textOffset(a.country);
  const uint8_t* area = texts_.data + textOffset(a.area);
  GAZET_PREFETCH(country);
  GAZET_PREFETCH(country + (a.country >> kTextOffsetBits));
  GAZET_PREFETCH(area);
  GAZET_PREFETCH(area + (a.area >> kTextOffsetBits));
}

namespace {

// Addresses a stage takes at a time, and the stages in flight.
constexpr size_t kGroup = 16;
constexpr size_t kStages = 4;

}  // namespace

// Four stages, each over a group of addresses, each a group behind the
// one before it, so that a stage's reads have a stage's work to arrive in:
// the prefix entries (and a one-answer prefix's bounds) are asked for; the entries are read, a
// prefix of one answer is answered, a marked one's starts asked for; the
// starts are searched and the answers asked for; the answers are read and
// the lookups answered. Every answer asks for its texts' lines.
#ifdef GAZET_SMALL_CODE
// The DLL, held to its size, answers one address at a time: the same
// answers, without the stages' overlap.
void LookupTable::findMany(const uint32_t* addresses, size_t count, bool range, gazet_answer* out) const {
  for (size_t i = 0; i < count; ++i) find(addresses[i], range, &out[i]);
}
#else
void LookupTable::findMany(const uint32_t* addresses, size_t count, bool range, gazet_answer* out) const {
  // A marked lookup on its way: its place in the group, what it searches
  // and then the interval found.
  struct Searched {
    uint32_t k;
    StartRange range;
  };
  struct Group {
    size_t searched = 0;
    Searched pending[kGroup];
  };
  Group groups[kStages];
  const uint16_t* starts = lowStarts_.data;
  const size_t total = (count + kGroup - 1) / kGroup;
  for (size_t step = 0; step < total + kStages - 1; ++step) {
    // Answers of the group whose answers were asked for a stage ago.
    if (step >= 3 && step - 3 < total) {
      const size_t at = (step - 3) * kGroup;
      Group& g = groups[(step - 3) % kStages];
      for (size_t j = 0; j < g.searched; ++j) {
        const Searched& p = g.pending[j];
        const uint32_t address = addresses[at + p.k];
        const Answer& a = answers_[p.range.first];
        prefetchTexts(a);
        gazet_answer* o = &out[at + p.k];
        fillTexts(a, o);
        if (range) {
          fillRange(address, prefixAnswer_[address >> kLowBits], p.range.first, o);
        } else {
          o->first = o->last = 0;
        }
      }
    }
    // Searches of the group whose starts were asked for a stage ago.
    if (step >= 2 && step - 2 < total) {
      const size_t at = (step - 2) * kGroup;
      Group& g = groups[(step - 2) % kStages];
      for (size_t j = 0; j < g.searched; ++j) {
        Searched& p = g.pending[j];
        const uint32_t position = halve(starts, p.range, addresses[at + p.k]);
        GAZET_PREFETCH(answers_.data + position);
        p.range.first = position;
      }
    }
    // Prefix entries of the group whose entries were asked for a stage ago.
    if (step >= 1 && step - 1 < total) {
      const size_t at = (step - 1) * kGroup;
      const size_t n = count - at < kGroup ? count - at : kGroup;
      Group& g = groups[(step - 1) % kStages];
      g.searched = 0;
      for (size_t k = 0; k < n; ++k) {
        const uint32_t address = addresses[at + k];
        const uint32_t q = address >> kLowBits;
        const Answer& prefix = prefixAnswer_[q];
        if (!marked(prefix)) {
          prefetchTexts(prefix);
          gazet_answer* o = &out[at + k];
          fillTexts(prefix, o);
          o->first = range ? prefixBounds_[q].first : 0;
          o->last = range ? prefixBounds_[q].last : 0;
          continue;
        }
        const StartRange searched = markedRange(prefix, address);
        prefetchStarts(searched);
        g.pending[g.searched++] = Searched{uint32_t(k), searched};
      }
    }
    // Prefix entries asked for.
    if (step < total) {
      const size_t at = step * kGroup;
      const size_t n = count - at < kGroup ? count - at : kGroup;
      for (size_t k = 0; k < n; ++k) {
        const uint32_t q = addresses[at + k] >> kLowBits;
        GAZET_PREFETCH(prefixAnswer_.data + q);
        // A marked prefix's bounds are rarely needed (fillRange).
        if (range && !markedAt(q)) GAZET_PREFETCH(prefixBounds_.data + q);
      }
    }
  }
}
#endif

// ---- The build's steps ----

// The slices of the tables in the blocks as they lie now, lowStarts_ and
// answers_ with `intervals` values.
void LookupTable::placeTables(size_t intervals) {
  uint8_t* block = prefixBlock_.data.get();
  prefixAnswer_ = sliceOf<Answer>(block, kPrefixAnswerAt, kPrefixCount);
  prefixBounds_ = sliceOf<Bounds>(block, kPrefixBoundsAt, kPrefixCount);
  markedBits_ = sliceOf<uint64_t>(block, kMarkedBitsAt, kPrefixCount / 64);
  lowStarts_ = sliceOf<uint16_t>(block, kStartsAt, intervals);
  answers_ = sliceOf<Answer>(answerBlock_.data.get(), 0, intervals);
}

// Room for `intervals` intervals, which lowStarts_ and answers_ span until
// keepIntervals cuts them to those written, and `scratch` bytes for the
// build behind the answers' room (buildScratch), given back with it.
// False when memory is short.
bool LookupTable::reserveRoom(size_t intervals, size_t scratch) {
  if (intervals > (SIZE_MAX - kStartsAt - scratch) / sizeof(Answer) ||
      !prefixBlock_.allocate(kStartsAt + intervals * sizeof(uint16_t)) ||
      !answerBlock_.allocate(intervals * sizeof(Answer) + scratch)) {
    return false;
  }
  placeTables(intervals);
  return true;
}

// Gives back the room behind the `count` intervals written; a block of the
// C heap may move as it shrinks.
void LookupTable::keepIntervals(size_t count) {
  prefixBlock_.shrinkTo(kStartsAt + count * sizeof(uint16_t));
  if (count != 0) answerBlock_.shrinkTo(count * sizeof(Answer));
  placeTables(count);
}

// prefixAnswer_[q] and prefixBounds_[q] from the first interval of every
// prefix (buildFirsts): a prefix in which no interval starts, or one only
// at its first address, has one answer; the others are marked. False when
// memory is short.
bool LookupTable::fillPrefixTables() {
  const uint32_t* firsts = buildFirsts();
  const uint16_t* starts = lowStarts_.data;
  const uint32_t n = uint32_t(intervalCount());
  auto firstOf = [&](size_t q) { return q < kPrefixCount ? firsts[q * kBuildFirstsStride] : n; };
  size_t many = 0;
  for (size_t q = 0; q < kPrefixCount; ++q) many += firstOf(q + 1) - firstOf(q) > kMaxMarkedIntervals;
  if (many != 0) {
    if (!partBlock_.allocate(many * (kPartCount + 1) * sizeof(uint32_t))) return false;
    partFirst_ = sliceOf<uint32_t>(partBlock_.data.get(), 0, many * (kPartCount + 1));
  }
  uint32_t* parts = partFirst_.data;
  // The entries and the first bounds, upwards: `below` is the last prefix
  // so far in which an interval starts. The first interval starts at 0:
  // a prefix with none of its own lies above it.
  uint32_t below = 0;
  for (size_t q = 0; q < kPrefixCount; ++q) {
    const uint32_t first = firstOf(q), count = firstOf(q + 1) - first;
    Answer& entry = prefixAnswer_[q];
    const bool ownStart = count != 0 && starts[first] == 0;
    if (count == 0 || (count == 1 && ownStart)) {
      entry = answers_[ownStart ? first : first - 1];
    } else if (count <= kMaxMarkedIntervals) {
      entry = Answer{kSearchMark | count, first};
    } else {
      // Where each part's starts begin, then the prefix's end.
      entry = Answer{kSearchMark, uint32_t(parts - partFirst_.data)};
      uint32_t i = first;
      for (uint32_t part = 0; part < kPartCount; ++part) {
        while (i < first + count && starts[i] < part << (kLowBits - kPartBits)) ++i;
        *parts++ = i;
      }
      *parts++ = first + count;
    }
    prefixBounds_[q].first = ownStart ? uint32_t(q) << kLowBits : below << kLowBits | starts[first - 1];
    if (q % 64 == 0) markedBits_[q / 64] = 0;
    markedBits_[q / 64] |= uint64_t(marked(entry) ? 1 : 0) << (q % 64);
    if (count != 0) below = uint32_t(q);
  }
  // The last bounds, downwards, over the firsts they replace: `above` is
  // the first prefix above q in which an interval starts.
  uint32_t above = 0, end = n;
  for (size_t q = kPrefixCount; q-- > 0;) {
    const uint32_t first = prefixBounds_[q].last;
    prefixBounds_[q].last = end == n ? 0xFFFFFFFFu : (above << kLowBits | starts[end]) - 1;
    if (first != end) above = uint32_t(q);
    end = first;
  }
  return true;
}

// The library's texts, the record area up to `textsEnd` and the spare
// bytes: in the image's own block where the header leaves room in front of
// the record area and the indexes behind it, else copied into a block of
// their own. Damaged when the texts would not fit kTextOffsetBits (a text
// that runs on far beyond the record area: no file the tool writes).
TableStatus LookupTable::placeTexts(const GazetView& view, uint64_t textsEnd, OwnedBytes* image) {
  if (kRecordTextsAt + textsEnd > kTextOffsetMask) return TableStatus::kDamaged;
  const size_t keep = size_t(textsEnd);
  const size_t total = kRecordTextsAt + keep + kTextSpareBytes;
  const size_t areaAt = size_t(view.recordArea.data() - view.image.data());
  size_t at = 0;
  if (image != nullptr && image->data.get() == view.image.data() && areaAt >= kRecordTextsAt &&
      areaAt + keep + kTextSpareBytes <= image->size) {
    at = areaAt - kRecordTextsAt;
    image->shrinkTo(areaAt + keep + kTextSpareBytes);
    textBlock_ = std::move(*image);
  } else {
    if (!textBlock_.allocate(total)) return TableStatus::kNoMemory;
    if (keep > 0) std::memcpy(textBlock_.data.get() + kRecordTextsAt, view.recordArea.data(), keep);
  }
  // The library's texts in the head, zero bytes behind the record area's.
  uint8_t* head = textBlock_.data.get() + at;
  std::memset(head, 0, kRecordTextsAt);
  std::memcpy(head + kUnknownAt, kUnknownCountryText, sizeof kUnknownCountryText);
  std::memset(head + kRecordTextsAt + keep, 0, kTextSpareBytes);
  texts_ = Slice<const uint8_t>{head, total};
  return TableStatus::kBuilt;
}

}  // namespace gazet
