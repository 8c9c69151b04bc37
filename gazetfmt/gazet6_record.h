// The checked decoding of one gazet6.dat record, over a caller's way of
// measuring a text of the area: decodeRecord6 (gazet6_format.h) scans for
// each terminator; the library's table build reads them from a map of the
// area's zero bytes.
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
  const size_t width = length6FieldSize(out->head.lengthWidth);
  if (startBytes > 16 || !fits(area, offset + 2, startBytes + width)) return false;
  out->start = getStart6(p + offset + 2, startBytes, fits(area, offset + 2, 16));
  const uint64_t lengthAt = offset + 2 + startBytes;
  Address6 length;
  if (!decodeLength6(p + lengthAt, out->head.lengthWidth, &length) || !addAddress6(out->start, length, &out->end)) {
    return false;
  }
  out->body = lengthAt + width;
  return true;
}

namespace record6_detail {

// One text part of `form` at *pos; moves *pos past it. A text, inline or
// the one a reference names (stored before the reference), is measured by
// `measure(at, &length)`: false when no terminator follows it inside the
// area.
template <typename Measure>
bool readPart(ByteSpan area, TextForm form, uint64_t* pos, Measure& measure, DecodedText* out) {
  if (form == TextForm::kInline) {
    uint32_t length = 0;
    if (*pos >= area.size() || !measure(*pos, &length)) return false;
    *out = DecodedText{form, uint32_t(*pos), length};
    *pos += uint64_t(length) + 1;
  } else if (form == TextForm::kRef) {
    if (!fits(area, *pos, kArea6RefSize)) return false;
    const uint32_t target = getU32(area.data() + *pos);
    uint32_t length = 0;
    if (target >= *pos || !measure(target, &length)) return false;
    *out = DecodedText{form, target, length};
    *pos += kArea6RefSize;
  } else {
    *out = DecodedText{form, 0, 0};
  }
  return true;
}

}  // namespace record6_detail

// The texts of a record of `kind` (not 4) whose body is at `body`.
template <typename Measure>
bool decodeBody6With(ByteSpan area, uint8_t kind, uint64_t body, Measure& measure, RecordTexts* out) {
  const KindLayout layout = kindLayout(kind);
  out->kind = kind;
  return record6_detail::readPart(area, layout.country, &body, measure, &out->country) &&
         record6_detail::readPart(area, layout.area, &body, measure, &out->area);
}

// The record that the kind-4 record at `offset` names: an earlier record,
// which decodeTarget6With requires to be complete. Its texts depend on the
// target alone, so that a reader may keep them for the next reference.
inline bool record6Target(ByteSpan area, uint64_t offset, const Record6Frame& frame, uint32_t* target) {
  if (!fits(area, frame.body, kArea6RefSize)) return false;
  *target = getU32(area.data() + frame.body);
  return *target < offset;
}

// The texts of the complete record at `target`.
template <typename Measure>
bool decodeTarget6With(ByteSpan area, uint32_t target, Measure& measure, RecordTexts* out) {
  Record6Frame frame;
  if (!decodeRecord6Frame(area, target, &frame) || !isCompleteKind(frame.head.kind)) return false;
  return decodeBody6With(area, frame.head.kind, frame.body, measure, out);
}

}  // namespace gazet
