// The checked decoding of one gazet6.dat record, over a caller's way of
// measuring the text a reference names: decodeRecord6 (gazet6_format.h)
// measures each one; the library's table build measures each distinct
// text once.
#pragma once

#include <cstdint>

#include "gazetfmt/gazet6_format.h"

namespace gazet {

// A record's head and range, and where its body begins.
struct Record6Frame {
  RecordHead head;
  Address6 start;
  Address6 end;  // inclusive
  uint64_t body = 0;
};

// The frame of the record at `offset`: false unless the head, the start
// and the length field lie inside the area, the start takes at most 16
// bytes and the range ends at or below the top address.
inline bool decodeRecord6Frame(ByteSpan area, uint64_t offset, Record6Frame* out) {
  const uint8_t* p = area.data();
  if (!fits(area, offset, 2)) return false;
  out->head = RecordHead::unpack(p[offset]);
  const unsigned startBytes = p[offset + 1];
  if (startBytes > 16 || !fits(area, offset + 2, startBytes)) return false;
  uint8_t start[16] = {};
  for (unsigned i = 0; i < startBytes; ++i) start[i] = p[offset + 2 + i];
  out->start = address6FromBytes(start);
  const uint64_t lengthAt = offset + 2 + startBytes;
  const size_t width = length6FieldSize(out->head.lengthWidth);
  Address6 length;
  if (!fits(area, lengthAt, width) || !decodeLength6(p + lengthAt, out->head.lengthWidth, &length) ||
      !addAddress6(out->start, length, &out->end)) {
    return false;
  }
  out->body = lengthAt + width;
  return true;
}

namespace record6_detail {

// One text part of `form` at *pos; moves *pos past it. An inline text is
// measured here; the text a reference names (an inline text stored before
// the reference) by `measureRef(target, &length)`.
template <typename MeasureRef>
bool readPart(ByteSpan area, TextForm form, uint64_t* pos, MeasureRef& measureRef, TextRef* out) {
  if (form == TextForm::kInline) {
    size_t length = 0;
    if (!findTextEnd(area, *pos, &length)) return false;
    *out = TextRef{form, uint32_t(*pos), uint32_t(length)};
    *pos += uint64_t(length) + 1;
  } else if (form == TextForm::kRef) {
    if (!fits(area, *pos, kArea6RefSize)) return false;
    const uint32_t target = getU32(area.data() + *pos);
    uint32_t length = 0;
    if (target >= *pos || !measureRef(target, &length)) return false;
    *out = TextRef{form, target, length};
    *pos += kArea6RefSize;
  } else {
    *out = TextRef{form, 0, 0};
  }
  return true;
}

}  // namespace record6_detail

// The texts of a record of `kind` (not 4) whose body is at `body`.
template <typename MeasureRef>
bool decodeBody6With(ByteSpan area, uint8_t kind, uint64_t body, MeasureRef& measureRef, RecordTexts* out) {
  const KindLayout layout = kindLayout(kind);
  out->kind = kind;
  return record6_detail::readPart(area, layout.country, &body, measureRef, &out->country) &&
         record6_detail::readPart(area, layout.area, &body, measureRef, &out->area);
}

// The record that the kind-4 record at `offset` names: an earlier complete
// record. Its texts depend on the target alone.
inline bool record6Target(ByteSpan area, uint64_t offset, const Record6Frame& frame, uint32_t* target) {
  if (!fits(area, frame.body, kArea6RefSize)) return false;
  *target = getU32(area.data() + frame.body);
  if (*target >= offset) return false;
  return isCompleteKind(RecordHead::unpack(area[*target]).kind);
}

// The texts of the complete record at `target`.
template <typename MeasureRef>
bool decodeTarget6With(ByteSpan area, uint32_t target, MeasureRef& measureRef, RecordTexts* out) {
  Record6Frame frame;
  if (!decodeRecord6Frame(area, target, &frame) || !isCompleteKind(frame.head.kind)) return false;
  return decodeBody6With(area, frame.head.kind, frame.body, measureRef, out);
}

}  // namespace gazet
