/*
 * Converts between the bytes of gazet6.dat and values: the header at fixed offsets, and a record's
 * start and length in compact fields. The two field encoders are the counterpart of decodeRecord6,
 * which reads a whole record through the templates of gazet6_record.h and hands them a measure
 * that scans for each text's terminator. Decoders answer malformed input with false.
 */
#include "gazetfmt/gazet6_format.h"

#include <cstring>

#include "common/compiler.h"
#include "gazetfmt/gazet6_record.h"

namespace gazet {

// The checksum goes out as stored and is not computed here. It covers the bytes from the family
// byte on, so a change to a later field needs a new one.
void Gazet6Header::encodeTo(uint8_t* dst) const {
  putU32(dst + kChecksumAt, checksum);
  putU8(dst + kFamilyAt, kGazet6FamilyByte);
  std::memcpy(dst + kMarkAt, kGazet6Mark, sizeof kGazet6Mark);
  putU8(dst + kVersionAt, version);
  putU32(dst + kBuildTimeAt, buildTime);
  putU32(dst + kRecordCountAt, recordCount);
  putU8(dst + kPackedFlagAt, packedFlag);
  putU32(dst + kPackedLengthAt, packedLength);
  putU32(dst + kUnpackedLengthAt, unpackedLength);
  putU32(dst + kRecordAreaOffsetAt, recordAreaOffset);
  putU32(dst + kSpanIndexOffsetAt, spanIndexOffset);
  putU32(dst + kSpanCountAt, spanCount);
  putU32(dst + kDetailIndexOffsetAt, detailIndexOffset);
  putU32(dst + kDetailCountAt, detailCount);
}

bool Gazet6Header::decodeFrom(ByteSpan bytes, Gazet6Header* out) {
  if (bytes.size() < kGazet6HeaderSize) return false;
  const uint8_t* p = bytes.data();
  out->checksum = getU32(p + kChecksumAt);
  out->version = p[kVersionAt];
  out->buildTime = getU32(p + kBuildTimeAt);
  out->recordCount = getU32(p + kRecordCountAt);
  out->packedFlag = p[kPackedFlagAt];
  out->packedLength = getU32(p + kPackedLengthAt);
  out->unpackedLength = getU32(p + kUnpackedLengthAt);
  out->recordAreaOffset = getU32(p + kRecordAreaOffsetAt);
  out->spanIndexOffset = getU32(p + kSpanIndexOffsetAt);
  out->spanCount = getU32(p + kSpanCountAt);
  out->detailIndexOffset = getU32(p + kDetailIndexOffsetAt);
  out->detailCount = getU32(p + kDetailCountAt);
  return true;
}

bool isGazet6File(ByteSpan file) {
  return file.size() >= Gazet6Header::kMarkAt + sizeof kGazet6Mark &&
         file[Gazet6Header::kFamilyAt] == kGazet6FamilyByte &&
         std::memcmp(file.data() + Gazet6Header::kMarkAt, kGazet6Mark, sizeof kGazet6Mark) == 0;
}

size_t encodeStart6(Address6 start, uint8_t* dst) {
  uint8_t bytes[16];
  address6ToBytes(start, bytes);
  // Only trailing zero bytes are dropped: 2001:db8:: keeps 4 bytes and takes a field of 5, while
  // the all-zero address leaves n at 0 and takes one byte.
  size_t n = 16;
  while (n > 0 && bytes[n - 1] == 0) --n;
  dst[0] = uint8_t(n);
  std::memcpy(dst + 1, bytes, n);
  return 1 + n;
}

namespace {

// The number of low one bits of a.
unsigned trailingOnes(Address6 a) {
  if (a.low != UINT64_MAX) return countTrailingZeros(~a.low);
  if (a.high != UINT64_MAX) return 64 + countTrailingZeros(~a.high);
  return 128;
}

// The cases keep each shift count below 64: with n of 0 the last line would shift a 64-bit half by
// 64, which is undefined.
Address6 shiftRight(Address6 a, unsigned n) {
  if (n >= 128) return Address6{};
  if (n >= 64) return Address6{0, a.high >> (n - 64)};
  if (n == 0) return a;
  return Address6{a.high >> n, a.low >> n | a.high << (64 - n)};
}

// Bytes that hold a: 0 for 0.
unsigned byteWidth(Address6 a) {
  if (a.high != 0) return 16 - countLeadingZeros(a.high) / 8;
  if (a.low != 0) return 8 - countLeadingZeros(a.low) / 8;
  return 0;
}

}  // namespace

uint8_t encodeLength6(Address6 length, uint8_t* dst, size_t* size) {
  if (length == Address6{}) {
    *size = 0;
    return 0;
  }
  const unsigned ones = trailingOnes(length);
  const Address6 rest = shiftRight(length, ones);
  const unsigned width = byteWidth(rest);
  // For 0x2FF, ones is 8, rest 2 and width 1, which gives code 2 and a field of 2 bytes. A rest of
  // 5 bytes goes on to code 6 and is stored in 8. Code 7 holds 16 bytes, so the search ends there
  // at the latest.
  uint8_t code = 1;
  while (kLength6RestWidths[code] < width) ++code;
  dst[0] = uint8_t(ones);
  uint8_t bytes[16];
  putAddress6(bytes, rest);
  std::memcpy(dst + 1, bytes, kLength6RestWidths[code]);
  *size = length6FieldSize(code);
  return code;
}

bool decodeLength6(const uint8_t* p, uint8_t code, Address6* length) {
  code &= 7;
  if (code == 0) {
    *length = Address6{};
    return true;
  }
  const unsigned ones = p[0];
  const unsigned width = kLength6RestWidths[code];
  const uint64_t restLow = width >= 8 ? getU64(p + 1) : getUVar(p + 1, width);
  const uint64_t restHigh = width == 16 ? getU64(p + 9) : 0;
  // rest * 2^ones + 2^ones - 1, no bit of rest shifted out of 128 bits.
  Address6 l;
  if (ones == 0) {
    l = Address6{restHigh, restLow};
  } else if (ones < 64) {
    // Refuses a rest whose top bits would be shifted out. With ones 8 and rest 2, the low half
    // becomes 0x200 | 0xFF, which is 0x2FF again.
    if ((restHigh >> (64 - ones)) != 0) return false;
    l = Address6{restHigh << ones | restLow >> (64 - ones), restLow << ones | ((uint64_t(1) << ones) - 1)};
  } else if (ones < 128) {
    const unsigned s = ones - 64;
    // The ones fill the low half, so the rest lands in the high one and must fit in 64 - s bits.
    // An s of 0 is tested apart because a shift by 64 is undefined.
    if (restHigh != 0 || (s != 0 && (restLow >> (64 - s)) != 0)) return false;
    l = Address6{restLow << s | ((uint64_t(1) << s) - 1), UINT64_MAX};
  } else {
    if (ones > 128 || restHigh != 0 || restLow != 0) return false;
    l = kTopAddress6;
  }
  *length = l;
  return true;
}

bool decodeRecord6(ByteSpan area, uint32_t offset, DecodedRecord6* out) {
  Record6Frame frame;
  if (!decodeRecord6Frame(area, offset, &frame)) return false;
  out->head = frame.head;
  out->start = frame.start;
  out->end = frame.end;
  auto measure = [area](uint64_t at, uint32_t* length) {
    size_t n = 0;
    if (!findTextEnd(area, at, &n)) return false;
    *length = uint32_t(n);
    return true;
  };
  RecordTexts* texts = out;
  // For a reference, out->head keeps kind 4 while the texts get the target's kind. The target must
  // be a complete record, so one reference is followed and no chain. On failure out may be partly
  // filled.
  if (frame.head.kind != kRecordRef) return decodeBody6With(area, frame.head.kind, frame.body, measure, texts);
  uint32_t target = 0;
  return record6Target(area, offset, frame, &target) && decodeTarget6With(area, target, measure, texts);
}

}  // namespace gazet
