#include "gazetfmt/gazet_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace gazet {
namespace {

TEST(GazetFormat, HeaderFieldsLandAtTheirOffsets) {
  GazetHeader h;
  h.checksum = 0x11223344;
  h.buildTime = 0x55667788;
  h.recordCount = 0x0A0B0C0D;
  h.packedFlag = 1;
  h.packedOffset = 57;
  h.packedLength = 0x100;
  h.unpackedLength = 0x200;
  h.spanIndexOffset = 0x300;
  h.spanIndexLast = 4;
  h.detailIndexOffset = 0x400;
  h.detailIndexLast = kEmptyIndexLast;
  uint8_t bytes[kGazetHeaderSize];
  h.encodeTo(bytes);
  EXPECT_EQ(getU32(bytes + 0), 0x11223344u);
  EXPECT_EQ(bytes[4], 3);
  EXPECT_EQ(getU32(bytes + 5), 0x55667788u);
  EXPECT_EQ(getU32(bytes + 9), 0x0A0B0C0Du);
  EXPECT_EQ(bytes[13], 3);
  EXPECT_EQ(getU32(bytes + 14), 57u);
  for (int i = 18; i < 28; ++i) EXPECT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(bytes[28], 1);
  EXPECT_EQ(getU32(bytes + 29), 57u);
  EXPECT_EQ(getU32(bytes + 33), 0x100u);
  EXPECT_EQ(getU32(bytes + 37), 0x200u);
  EXPECT_EQ(getU32(bytes + 41), 0x300u);
  EXPECT_EQ(getU32(bytes + 45), 4u);
  EXPECT_EQ(getU32(bytes + 49), 0x400u);
  EXPECT_EQ(getU32(bytes + 53), 0xFFFFFFFFu);

  GazetHeader back;
  ASSERT_TRUE(GazetHeader::decodeFrom(ByteSpan(bytes), &back));
  EXPECT_EQ(back.checksum, h.checksum);
  EXPECT_EQ(back.detailIndexLast, h.detailIndexLast);
  EXPECT_EQ(back.packedLength, h.packedLength);
  EXPECT_FALSE(GazetHeader::decodeFrom(ByteSpan(bytes, 56), &back));
}

TEST(GazetFormat, BuildTimePacking) {
  // 2005-06-15 13:45:30 is stored as 05 7B AD 7D.
  uint32_t packed = packBuildTime({2005, 6, 15, 13, 45, 30});
  uint8_t bytes[4];
  putU32(bytes, packed);
  EXPECT_EQ(bytes[0], 0x05);
  EXPECT_EQ(bytes[1], 0x7B);
  EXPECT_EQ(bytes[2], 0xAD);
  EXPECT_EQ(bytes[3], 0x7D);
  BuildTime t = unpackBuildTime(packBuildTime({2005, 6, 25, 17, 1, 25}));
  EXPECT_EQ(t.year, 2005);
  EXPECT_EQ(t.day, 25);
  EXPECT_EQ(t.minute, 1);
  EXPECT_EQ(t.second, 24);  // odd seconds come back one lower
}

TEST(GazetFormat, RecordHeadAndLengthWidth) {
  RecordHead h{11, 1, 3};
  EXPECT_EQ(h.pack(), 3 * 32 + 16 + 11);
  RecordHead back = RecordHead::unpack(h.pack());
  EXPECT_EQ(back.kind, 11);
  EXPECT_EQ(back.spanFlag, 1);
  EXPECT_EQ(back.lengthWidth, 3);
  struct Case {
    uint32_t length;
    uint8_t width;
  } cases[] = {{0, 0},         {1, 1},         {0xFF, 1},       {0x100, 2},         {0xFFFF, 2},
               {0x10000, 3},   {0xFFFFFF, 3},  {0x1000000, 4},  {0xFFFFFFFF, 4}};
  for (const Case& c : cases) EXPECT_EQ(lengthWidthFor(c.length), c.width) << c.length;
}

TEST(GazetFormat, DecodeRecordFollowsKindFourAndChecksBounds) {
  // Record at 0: kind 0, width 1, length 5, "ab", "c".
  // Record at 8: kind 4 pointing at 0, width 0.
  // Record at 12: kind 3, refs to "c" (6) and "ab" (3).
  Bytes area = {0x20, 5, 'a', 'b', 0, 'c', 0, 0xFF, 0x04, 0, 0, 0, 0x03, 5, 0, 0, 2, 0, 0};
  area[7] = 0;  // padding byte between records
  DecodedRecord r;
  ASSERT_TRUE(decodeRecord(ByteSpan(area), 0, &r));
  EXPECT_EQ(r.length, 5u);
  EXPECT_EQ(textAt(ByteSpan(area), r.country.areaOffset), "ab");
  EXPECT_EQ(textAt(ByteSpan(area), r.area.areaOffset), "c");

  ASSERT_TRUE(decodeRecord(ByteSpan(area), 8, &r));
  EXPECT_EQ(r.kind, kInlineInline);
  EXPECT_EQ(r.length, 0u);
  EXPECT_EQ(r.country.areaOffset, 2u);

  ASSERT_TRUE(decodeRecord(ByteSpan(area), 12, &r));
  EXPECT_EQ(r.country.areaOffset, 5u);
  EXPECT_EQ(r.area.areaOffset, 2u);

  // Cut inside the second reference, and a forward kind-4 target.
  EXPECT_FALSE(decodeRecord(ByteSpan(area.data(), 17), 12, &r));
  Bytes forward = {0x04, 4, 0, 0, 0x09};
  EXPECT_FALSE(decodeRecord(ByteSpan(forward), 0, &r));
  Bytes wide = {0xA9};  // lengthWidth 5
  EXPECT_FALSE(decodeRecord(ByteSpan(wide), 0, &r));
}

// Every kind's body, decoded by the code for that kind, holds the texts its
// name says, in that order: inline texts in the body, references to texts
// stored before the record.
TEST(GazetFormat, DecodeRecordReadsEveryKindAsItsNameSays) {
  using F = TextForm;
  struct Case {
    uint8_t kind;
    F country, area;
  } cases[] = {
      {kInlineInline, F::kInline, F::kInline}, {kRefInline, F::kRef, F::kInline},
      {kInlineRef, F::kInline, F::kRef},       {kRefRef, F::kRef, F::kRef},
      {kInlineEmpty, F::kInline, F::kEmpty},   {kRefEmpty, F::kRef, F::kEmpty},
      {kEmptyInline, F::kEmpty, F::kInline},   {kEmptyRef, F::kEmpty, F::kRef},
      {kUnknown, F::kUnknown, F::kEmpty},      {kSpanInline, F::kSpan, F::kInline},
      {kSpanRef, F::kSpan, F::kRef},           {kSpanEmpty, F::kSpan, F::kEmpty},
      {kInlineSpan, F::kInline, F::kSpan},     {kRefSpan, F::kRef, F::kSpan},
      {kEmptySpan, F::kEmpty, F::kSpan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    // A record of the texts that references name ("pp" at 1, "qqq" at 4),
    // then the record of the kind at 8: width 0, its parts in order.
    Bytes area = {0x00, 'p', 'p', 0, 'q', 'q', 'q', 0, c.kind};
    auto part = [&area](F form, const char* inlineText, uint8_t refTarget) {
      if (form == F::kInline) {
        area.insert(area.end(), inlineText, inlineText + std::strlen(inlineText) + 1);
      } else if (form == F::kRef) {
        area.insert(area.end(), {refTarget, 0, 0});
      }
    };
    const size_t countryAt = area.size();
    part(c.country, "ccccc", 1);
    const size_t areaAt = area.size();
    part(c.area, "a", 4);
    DecodedRecord r;
    ASSERT_TRUE(decodeRecord(ByteSpan(area), 8, &r));
    EXPECT_EQ(r.kind, c.kind);
    auto expect = [](const DecodedText& text, F form, uint32_t inlineAt, uint32_t inlineLength,
                     uint32_t refAt, uint32_t refLength) {
      EXPECT_EQ(text.form, form);
      const bool inArea = form == F::kInline || form == F::kRef;
      EXPECT_EQ(text.areaOffset, !inArea ? 0 : form == F::kInline ? inlineAt : refAt);
      EXPECT_EQ(text.length, !inArea ? 0 : form == F::kInline ? inlineLength : refLength);
    };
    expect(r.country, c.country, uint32_t(countryAt), 5, 1, 2);
    expect(r.area, c.area, uint32_t(areaAt), 1, 4, 3);
    // Without its last byte the record is cut: inside its last text part,
    // or, for a kind without a body, its head.
    EXPECT_FALSE(decodeRecord(ByteSpan(area.data(), area.size() - 1), 8, &r));
  }
}

// Texts are measured several bytes at a time: a text of any length must end
// at its own NUL, whether the area ends right behind it or goes on, and one
// that runs to the end of the area unterminated is refused.
TEST(GazetFormat, DecodeRecordMeasuresTextsOfEveryLengthUpToTheAreaEnd) {
  const size_t lengths[] = {0, 1, 7, 8, 9, 14, 15, 16, 17, 23, 24, 31, 40, 200};
  const size_t slacks[] = {0, 1, 7, 8, 20};
  for (size_t length : lengths) {
    for (size_t slack : slacks) {
      SCOPED_TRACE("text length " + std::to_string(length) + ", slack " + std::to_string(slack));
      // kind 5 (country inline, area empty), width 0; 'x' bytes and a 'y'
      // after the NUL, so that a scan past the terminator shows.
      Bytes area = {0x05};
      area.insert(area.end(), length, 'x');
      area.push_back(0);
      area.insert(area.end(), slack, 'y');
      DecodedRecord r;
      ASSERT_TRUE(decodeRecord(ByteSpan(area), 0, &r));
      EXPECT_EQ(r.country.form, TextForm::kInline);
      EXPECT_EQ(r.country.areaOffset, 1u);
      EXPECT_EQ(r.country.length, length);

      // Cut before the NUL: nothing terminates the text inside the area.
      EXPECT_FALSE(decodeRecord(ByteSpan(area.data(), 1 + length), 0, &r));

      // The same text reached through a reference from a later record.
      Bytes withRef = area;
      size_t refAt = withRef.size();
      withRef.push_back(0x06);  // kind 6: country ref, area empty
      withRef.push_back(1);
      withRef.push_back(0);
      withRef.push_back(0);
      ASSERT_TRUE(decodeRecord(ByteSpan(withRef), uint32_t(refAt), &r));
      EXPECT_EQ(r.country.form, TextForm::kRef);
      EXPECT_EQ(r.country.length, length);
    }
  }
}

}  // namespace
}  // namespace gazet
