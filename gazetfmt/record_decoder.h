// The checked decoding of one record, inline: a load decodes every record
// of an image, so the few instructions of a record matter more than the
// calls around them. decodeRecord (gazet_format.h) is this function with
// the texts measured word by word.
#pragma once

#include <cstdint>
#include <cstring>

#include "gazetfmt/gazet_format.h"

namespace gazet {

namespace record_decoder_detail {

// Length of the terminated text at `pos` of [data, data + size), or false
// when no NUL follows inside. Eight bytes a step: most texts take one.
inline bool measureText(const uint8_t* data, uint64_t size, uint64_t pos, uint32_t* length) {
  uint64_t i = pos;
  // Nearly every text ends within 16 bytes: one test for both words then
  // keeps the branch predictable (four words measured slower).
  if (size >= 16 && i <= size - 16) {
    uint64_t w0, w1;
    std::memcpy(&w0, data + i, 8);
    std::memcpy(&w1, data + i + 8, 8);
    uint64_t m0 = zeroByteMask(w0), m1 = zeroByteMask(w1);
    if ((m0 | m1) != 0) {
      unsigned at = m0 != 0 ? unsigned(__builtin_ctzll(m0)) / 8 : 8 + unsigned(__builtin_ctzll(m1)) / 8;
      *length = at;
      return true;
    }
    i += 16;
  }
  for (; size >= 8 && i <= size - 8; i += 8) {
    uint64_t word;
    std::memcpy(&word, data + i, 8);
    if (uint64_t m = zeroByteMask(word)) {
      // little-endian: the first byte in memory is the low byte
      uint64_t at = i + unsigned(__builtin_ctzll(m)) / 8;
      *length = uint32_t(at - pos);
      return true;
    }
  }
  for (; i < size; ++i) {
    if (data[i] == 0) {
      *length = uint32_t(i - pos);
      return true;
    }
  }
  return false;
}

// One text part of a body at *pos; moves *pos past it. `measure(at,
// &length)` measures the terminated text at `at`, false when no NUL follows
// inside the area.
template <typename Measure>
inline bool readTextPart(const uint8_t* data, uint64_t size, TextForm form, uint64_t* pos,
                         TextRef* out, const Measure& measure) {
  out->form = form;
  out->areaOffset = 0;
  out->length = 0;
  if (form == TextForm::kInline) {
    if (*pos >= size || !measure(*pos, &out->length)) return false;
    out->areaOffset = uint32_t(*pos);
    *pos += uint64_t(out->length) + 1;
  } else if (form == TextForm::kRef) {
    if (*pos + kAreaRefSize > size) return false;
    uint32_t target = getU24(data + *pos);
    // A reference points at an inline text stored before it: in an earlier
    // record, or earlier in the same record (a location of two equal texts).
    if (target >= *pos || !measure(target, &out->length)) return false;
    out->areaOffset = target;
    *pos += kAreaRefSize;
  }
  return true;
}

}  // namespace record_decoder_detail

// The texts of a complete record whose body is at `body`, as its kind lays
// them out.
template <typename Measure>
inline bool decodeBodyTexts(ByteSpan area, uint8_t kind, uint64_t body, RecordTexts* out,
                            const Measure& measure) {
  using namespace record_decoder_detail;
  out->kind = kind;
  const KindLayout layout = kindLayout(kind);
  return readTextPart(area.data(), area.size(), layout.country, &body, &out->country, measure) &&
         readTextPart(area.data(), area.size(), layout.area, &body, &out->area, measure);
}

// The texts of the record at `target`, which a kind-4 record names: it
// must be complete (its own texts, no reference again). The result is the
// same wherever the reference stands, so a caller may keep it for the
// next reference to the same target.
template <typename Measure>
inline bool decodeTargetTexts(ByteSpan area, uint32_t target, RecordTexts* out,
                              const Measure& measure) {
  // The reference lies behind its target inside the area: `target` does too.
  const RecordHead th = RecordHead::unpack(area.data()[target]);
  if (!isCompleteKind(th.kind) || th.lengthWidth > 4) return false;
  return decodeBodyTexts(area, th.kind, th.bodyAt(target), out, measure);
}

// decodeRecord with the texts measured by `measure` (see readTextPart), for a
// caller that knows a faster way to find their terminators, and the texts
// of a kind-4 record's target found by `targetTexts(target, &texts)` (see
// decodeTargetTexts), for one that keeps those it found before.
template <typename Measure, typename TargetTexts>
inline bool decodeRecordWith(ByteSpan area, uint32_t offset, DecodedRecord* out,
                             const Measure& measure, TargetTexts& targetTexts) {
  const uint8_t* data = area.data();
  const uint64_t size = area.size();
  if (offset >= size) return false;
  out->head = RecordHead::unpack(data[offset]);
  const unsigned width = out->head.lengthWidth;
  if (width > 4 || uint64_t(offset) + 1 + width > size) return false;
  // Four bytes and a mask where they lie inside: no loop of a data-dependent
  // length per record.
  static constexpr uint32_t kWidthMask[5] = {0, 0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF};
  out->length = uint64_t(offset) + 5 <= size ? getU32(data + offset + 1) & kWidthMask[width]
                                              : getUVar(data + offset + 1, width);
  const uint64_t body = out->head.bodyAt(offset);
  if (out->head.kind == kRecordRef) {
    if (body + kAreaRefSize > size) return false;
    const uint32_t target = getU24(data + body);
    return target < offset && targetTexts(target, out);
  }
  return decodeBodyTexts(area, out->head.kind, body, out, measure);
}

template <typename Measure>
inline bool decodeRecordWith(ByteSpan area, uint32_t offset, DecodedRecord* out,
                             const Measure& measure) {
  auto targetTexts = [area, &measure](uint32_t target, RecordTexts* texts) {
    return decodeTargetTexts(area, target, texts, measure);
  };
  return decodeRecordWith(area, offset, out, measure, targetTexts);
}

}  // namespace gazet
