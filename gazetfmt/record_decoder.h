// The checked decoding of one record, inline: a load decodes every record
// of an image, so the few instructions of a record matter more than the
// calls around them. The rules are written once, over a caller's own form
// of a text (decodeBodyWith): decodeRecord (gazet_format.h) makes DecodedTexts
// with the texts measured word by word, and the library's table build makes
// its packed texts from the same code.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/compiler.h"
#include "gazetfmt/gazet_format.h"

namespace gazet {

namespace record_decoder_detail {

// Length of the terminated text at `pos` of [data, data + size), or false
// when no NUL follows inside. Eight bytes a step: most texts take one.
inline bool measureText(const uint8_t* data, uint64_t size, uint64_t pos, uint32_t* length) {
  uint64_t i = pos;
  // Nearly every text ends within 16 bytes: one test for both words then
  // keeps the branch predictable.
  if (size >= 16 && i <= size - 16) {
    uint64_t w0, w1;
    std::memcpy(&w0, data + i, 8);
    std::memcpy(&w1, data + i + 8, 8);
    uint64_t m0 = zeroByteMask(w0), m1 = zeroByteMask(w1);
    if ((m0 | m1) != 0) {
      unsigned at = m0 != 0 ? countTrailingZeros(m0) / 8 : 8 + countTrailingZeros(m1) / 8;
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
      uint64_t at = i + countTrailingZeros(m) / 8;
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

// One text part of a body at *pos, stored in `Form`; moves *pos past it.
// The texts of inline and reference parts are measured by
// `texts.measure(at, &length)`, false when no NUL follows inside the area,
// and made by `texts.areaText(form, offset, length)`; the others by
// `texts.formText(form)`.
template <TextForm Form, typename Texts, typename Text>
GAZET_ALWAYS_INLINE inline bool readTextPart(const uint8_t* data, uint64_t size, uint64_t* pos,
                                                Texts& texts, Text* out) {
  if constexpr (Form == TextForm::kInline) {
    uint32_t length = 0;
    if (*pos >= size || !texts.measure(*pos, &length)) return false;
    *out = texts.areaText(Form, uint32_t(*pos), length);
    *pos += uint64_t(length) + 1;
  } else if constexpr (Form == TextForm::kRef) {
    if (*pos + kAreaRefSize > size) return false;
    const uint32_t target = getU24(data + *pos);
    uint32_t length = 0;
    // A reference points at an inline text stored before it: in an earlier
    // record, or earlier in the same record (a location of two equal texts).
    if (target >= *pos || !texts.measure(target, &length)) return false;
    *out = texts.areaText(Form, target, length);
    *pos += kAreaRefSize;
  } else {
    *out = texts.formText(Form);
  }
  return true;
}

// The two parts of a body of `Kind`, as its layout stores them: the forms
// are known when the code is made, so a record costs one jump on its kind
// and none on the forms of its texts.
template <uint8_t Kind, typename Texts, typename Pair>
GAZET_ALWAYS_INLINE inline bool readBodyOfKind(const uint8_t* data, uint64_t size, uint64_t body,
                                                  Texts& texts, Pair* out) {
  constexpr KindLayout layout = kLayouts[Kind];
  return readTextPart<layout.country>(data, size, &body, texts, &out->country) &&
         readTextPart<layout.area>(data, size, &body, texts, &out->area);
}

}  // namespace record_decoder_detail

// The texts of a record of `kind` whose body is at `body`, as the kind lays
// them out, into `out` (any pair with `country` and `area` of the type that
// `texts` makes; see readTextPart). A kind-4 body holds no text itself
// (see recordTarget).
template <typename Texts, typename Pair>
inline bool decodeBodyWith(ByteSpan area, uint8_t kind, uint64_t body, Texts& texts, Pair* out) {
  using record_decoder_detail::readBodyOfKind;
  const uint8_t* d = area.data();
  const uint64_t n = area.size();
  switch (kind & 0x0F) {
    case 0: return readBodyOfKind<0>(d, n, body, texts, out);
    case 1: return readBodyOfKind<1>(d, n, body, texts, out);
    case 2: return readBodyOfKind<2>(d, n, body, texts, out);
    case 3: return readBodyOfKind<3>(d, n, body, texts, out);
    case 4: return readBodyOfKind<4>(d, n, body, texts, out);
    case 5: return readBodyOfKind<5>(d, n, body, texts, out);
    case 6: return readBodyOfKind<6>(d, n, body, texts, out);
    case 7: return readBodyOfKind<7>(d, n, body, texts, out);
    case 8: return readBodyOfKind<8>(d, n, body, texts, out);
    case 9: return readBodyOfKind<9>(d, n, body, texts, out);
    case 10: return readBodyOfKind<10>(d, n, body, texts, out);
    case 11: return readBodyOfKind<11>(d, n, body, texts, out);
    case 12: return readBodyOfKind<12>(d, n, body, texts, out);
    case 13: return readBodyOfKind<13>(d, n, body, texts, out);
    case 14: return readBodyOfKind<14>(d, n, body, texts, out);
    default: return readBodyOfKind<15>(d, n, body, texts, out);
  }
}

// A record's head and length, and where its body begins.
struct RecordFrame {
  RecordHead head;
  uint32_t length = 0;  // end - start
  uint64_t body = 0;
};

// The frame of the record at `offset`: false unless the head and the length
// lie inside the area and the length takes at most 4 bytes.
GAZET_ALWAYS_INLINE inline bool decodeRecordFrame(ByteSpan area, uint32_t offset, RecordFrame* out) {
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
  out->body = out->head.bodyAt(offset);
  return true;
}

// The record that the kind-4 record at `offset` names: it lies before it.
inline bool recordTarget(ByteSpan area, uint32_t offset, const RecordFrame& frame, uint32_t* target) {
  if (frame.body + kAreaRefSize > area.size()) return false;
  *target = getU24(area.data() + frame.body);
  return *target < offset;
}

// The texts of the record at `target`, which a kind-4 record names: it
// must be complete (its own texts, no reference again). The result is the
// same wherever the reference stands, so a caller may keep it for the
// next reference to the same target.
template <typename Texts, typename Pair>
inline bool decodeTargetWith(ByteSpan area, uint32_t target, Texts& texts, Pair* out) {
  // The reference lies behind its target inside the area: `target` does too.
  const RecordHead th = RecordHead::unpack(area.data()[target]);
  if (!isCompleteKind(th.kind) || th.lengthWidth > 4) return false;
  return decodeBodyWith(area, th.kind, th.bodyAt(target), texts, out);
}

}  // namespace gazet
