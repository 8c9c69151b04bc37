#include "library/lookup_table.h"

#include <cstdint>
#include <cstring>

namespace gazet {

void LookupTable::findIntervals(const uint32_t* addresses, size_t count, uint32_t* positions) const {
  // 32 lookups side by side: the reads of their ranges overlap, then those
  // of their answers; their state stays in the first level cache.
  constexpr size_t kGroup = 32;
  const uint16_t* starts = lowStarts_.data;
  const Answer* answers = answers_.data;
  for (size_t done = 0; done < count; done += kGroup) {
    const size_t g = count - done < kGroup ? count - done : kGroup;
    const uint32_t* a = addresses + done;
    StartRange ranges[kGroup];
    for (size_t k = 0; k < g; ++k) {
      ranges[k] = searchRange(a[k]);
      __builtin_prefetch(starts + ranges[k].first);
    }
    for (size_t k = 0; k < g; ++k) {
      const uint32_t i = searchStarts(ranges[k], a[k]);
      positions[done + k] = i;
      // The caller reads the answer, the next start and the prefix's
      // entries (for the interval's bounds) next: start their fetches with
      // the others.
      __builtin_prefetch(answers + i);
      __builtin_prefetch(starts + i + 1);
      __builtin_prefetch(prefixFirst_.data + (a[k] >> kLowBits));
      __builtin_prefetch(prefixNeighbours_.data + (a[k] >> kLowBits));
    }
  }
}

void LookupTable::findMany(const uint32_t* addresses, size_t count, gazet_answer* out) const {
  // Positions a chunk at a time, in a buffer on the stack: nothing is allocated.
  constexpr size_t kChunk = 256;
  uint32_t positions[kChunk];
  for (size_t done = 0; done < count; done += kChunk) {
    const size_t n = count - done < kChunk ? count - done : kChunk;
    findIntervals(addresses + done, n, positions);
    for (size_t i = 0; i < n; ++i) fill(addresses[done + i], positions[i], &out[done + i]);
  }
}

// ---- The build's steps ----

// The slices of the tables in the blocks as they lie now, lowStarts_ and
// answers_ with `intervals` values.
void LookupTable::placeTables(size_t intervals) {
  uint8_t* block = prefixBlock_.data.get();
  prefixAnswer_ = sliceOf<Answer>(block, kPrefixAnswerAt, kPrefixCount);
  prefixFirst_ = sliceOf<uint32_t>(block, kPrefixFirstAt, kPrefixCount + 1);
  prefixNeighbours_ = sliceOf<uint32_t>(block, kPrefixNeighboursAt, kPrefixCount);
  lowStarts_ = sliceOf<uint16_t>(block, kStartsAt, intervals);
  answers_ = sliceOf<Answer>(answerBlock_.data.get(), 0, intervals);
}

// Room for `intervals` intervals, which lowStarts_ and answers_ span until
// keepIntervals cuts them to those written. False when memory is short.
bool LookupTable::reserveRoom(size_t intervals) {
  if (intervals > (SIZE_MAX - kStartsAt) / sizeof(Answer) ||
      !prefixBlock_.allocate(kStartsAt + intervals * sizeof(uint16_t)) ||
      !answerBlock_.allocate(intervals * sizeof(Answer))) {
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

// prefixAnswer_[q] and prefixNeighbours_[q] from prefixFirst_: a prefix in
// which no interval starts, or one only at its first address, has one
// answer; the others are marked. False when memory is short.
bool LookupTable::fillPrefixTables() {
  const uint32_t* firsts = prefixFirst_.data;
  const uint16_t* starts = lowStarts_.data;
  size_t many = 0;
  for (size_t q = 0; q < kPrefixCount; ++q) many += firsts[q + 1] - firsts[q] > kMaxMarkedIntervals;
  if (many != 0) {
    if (!partBlock_.allocate(many * (kPartCount + 1) * sizeof(uint32_t))) return false;
    partFirst_ = sliceOf<uint32_t>(partBlock_.data.get(), 0, many * (kPartCount + 1));
  }
  uint32_t* parts = partFirst_.data;
  uint32_t below = 0;  // the last prefix so far in which an interval starts
  for (size_t q = 0; q < kPrefixCount; ++q) {
    const uint32_t first = firsts[q], count = firsts[q + 1] - first;
    Answer& entry = prefixAnswer_[q];
    // The first interval starts at 0: a prefix with none of its own lies
    // above it.
    if (count == 0) {
      entry = answers_[first - 1];
    } else if (count == 1 && starts[first] == 0) {
      entry = answers_[first];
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
    prefixNeighbours_[q] = below;
    if (count != 0) below = uint32_t(q);
  }
  uint32_t above = 0;  // the first prefix above q in which an interval starts
  for (size_t q = kPrefixCount; q-- > 0;) {
    prefixNeighbours_[q] |= above << 16;
    if (firsts[q + 1] != firsts[q]) above = uint32_t(q);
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
