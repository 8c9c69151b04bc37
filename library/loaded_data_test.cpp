/*
 * Checks that the bytes of a gazet file load into the right table or are refused with the right
 * status. Images are built in memory by GazetImageBuilder, altered where a case asks for it, and
 * passed through loadBytes; the outcome is judged by status, header fields and lookups. An altered
 * file that is not sealed again stops at the checksum, so a case aimed at a later check needs a
 * matching one. The last two tests read real files from a temporary directory.
 */
#include "library/loaded_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "gazetfmt/packed_block.h"
#include "library/data_file.h"
#include "library/table_checks.h"
#include "tests/kit/gazet_image_builder.h"
#include "tests/kit/owned_copy.h"
#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {

using B = GazetImageBuilder;

// Enough repeated texts for LZMA to pack the payload smaller.
GazetImageBuilder sampleBuilder() {
  GazetImageBuilder b;
  const char* countries[] = {"CN", "US", "JP", "DE"};
  for (uint32_t i = 0; i < 40; ++i) {
    // The 40 spans join without gaps from 0 to 0x27FFFFFF; addresses above that belong to no span
    // and answer as unknown. The area is empty where 3 divides i, so span 2 has "area" and span 3
    // has none.
    b.addSpan(i * 0x1000000, i * 0x1000000 + 0xFFFFFF, countries[i % 4], i % 3 ? "area" : "");
  }
  // Lies inside span 1, whose own country is US, so a lookup there shows whether the detail takes
  // precedence.
  b.addDetail(0x01000010, 0x01000020, "HK", "detail");
  // Unrelated to the 41 ranges added above, so a loader that counted ranges instead of taking the
  // header's value would be noticed.
  b.header().recordCount = 4321;
  // Seconds are kept in steps of two, so the odd 25 comes back as 24 in the date text.
  b.header().buildTime = packBuildTime({2005, 6, 25, 17, 1, 25});
  return b;
}

// The loader consumes the bytes it is given, so it gets a copy and the caller's file can be loaded
// again.
LoadStatus loadBytes(const Bytes& file, LoadedData* out) {
  return loadGazetDataFromBytes(ownedCopy(file), out);
}

TEST(LoadedData, PlainAndPackedLoadAlike) {
  GazetImageBuilder b = sampleBuilder();
  Bytes plain = b.plain(), packed = b.packed();
  ASSERT_FALSE(packed.empty());
  ASSERT_LT(packed.size(), plain.size());
  LoadedData fromPlain, fromPacked;
  ASSERT_EQ(loadBytes(plain, &fromPlain), LoadStatus::kLoaded);
  ASSERT_EQ(loadBytes(packed, &fromPacked), LoadStatus::kLoaded);
  for (const LoadedData* d : {&fromPlain, &fromPacked}) {
    EXPECT_EQ(d->recordCount, 4321u);
    EXPECT_STREQ(d->dateText, "2005-06-25 17:01:24");
    EXPECT_STREQ(countryTextOf(d->table, 0x01000015), "HK");
    EXPECT_STREQ(areaTextOf(d->table, 0x02000000), "area");
    EXPECT_STREQ(countryTextOf(d->table, 0xFFFFFFFF), kUnknownCountryText);
  }
  const std::vector<IntervalTexts> plainIntervals = listIntervals(fromPlain.table);
  const std::vector<IntervalTexts> packedIntervals = listIntervals(fromPacked.table);
  ASSERT_EQ(plainIntervals.size(), packedIntervals.size());
  for (size_t i = 0; i < plainIntervals.size(); ++i) {
    EXPECT_EQ(plainIntervals[i].start, packedIntervals[i].start);
  }
}

// The third case holds the largest values that 7 bits of year from 2000, 4 of month, 5 of day, 5
// of hour, 6 of minute and 5 of two-second steps can express: 2000 + 127 = 2127 and 31 * 2 = 62.
TEST(LoadedData, DateTextPrintsTheFieldsAsStored) {
  struct Case {
    BuildTime time;
    const char* text;
  } cases[] = {
      {{2005, 6, 25, 17, 1, 24}, "2005-06-25 17:01:24"},
      {{2000, 0, 0, 0, 0, 0}, "2000-00-00 00:00:00"},
      {{2127, 15, 31, 31, 63, 62}, "2127-15-31 31:63:62"},  // no range checks
  };
  for (const Case& c : cases) {
    char text[kDateTextSize];
    formatDateText(packBuildTime(c.time), text);
    EXPECT_STREQ(text, c.text);
  }
}

// Changes the file; `reseal` then stores a matching checksum again.
struct Damage {
  const char* name;
  bool packed;
  std::function<void(Bytes&)> change;
  // Without it the checksum mismatch answers kDamaged first: the unsealed version change below
  // gives that status, the sealed one kBadVersion.
  bool reseal;
  LoadStatus expected;
};

void setU32(Bytes& f, size_t at, uint32_t v) { putU32(f.data() + at, v); }

using H = GazetHeader;
// The first LZMA property byte of a packed file, whose block follows the header.
constexpr size_t kPropertiesByte = kGazetHeaderSize + PackedHead::kPropertiesAt;

TEST(LoadedData, RejectsEveryDamageWithItsStatus) {
  // 225 is the first invalid LZMA property byte: the byte packs (pb * 5 + lp) * 9 + lc, at most (4
  // * 5 + 4) * 9 + 8 = 224. A packed length of 12 is one short of the block's 13-byte head.
  const Damage damages[] = {
      {"56 bytes", false, [](Bytes& f) { f.resize(kGazetHeaderSize - 1); }, false,
       LoadStatus::kDamaged},
      {"empty", false, [](Bytes& f) { f.clear(); }, false, LoadStatus::kDamaged},
      {"checksum byte", false, [](Bytes& f) { f[H::kChecksumAt] ^= 1; }, false, LoadStatus::kDamaged},
      {"version byte", false, [](Bytes& f) { f[H::kVersionAt] ^= 0x40; }, false, LoadStatus::kDamaged},
      {"record byte", false, [](Bytes& f) { f[kRecordAreaOffset + 3] ^= 1; }, false, LoadStatus::kDamaged},
      {"last byte", false, [](Bytes& f) { f.back() ^= 0x80; }, false, LoadStatus::kDamaged},
      {"packed byte", true, [](Bytes& f) { f[f.size() / 2] ^= 4; }, false, LoadStatus::kDamaged},
      {"packed cut short", true, [](Bytes& f) { f.resize(f.size() - 5); }, false,
       LoadStatus::kDamaged},
      {"version 4", false, [](Bytes& f) { f[H::kVersionAt] = 4; }, true, LoadStatus::kBadVersion},
      {"version 4, packed", true, [](Bytes& f) { f[H::kVersionAt] = 4; }, true, LoadStatus::kBadVersion},
      {"property byte 225", true, [](Bytes& f) { f[kPropertiesByte] = 225; }, true, LoadStatus::kBadProperties},
      {"property byte 255", true, [](Bytes& f) { f[kPropertiesByte] = 255; }, true, LoadStatus::kBadProperties},
      {"stream ends early", true,
       [](Bytes& f) {
         // The file and its stored packed length shrink by the same 20 bytes, so the block still
         // ends where the file ends and only the unpacking notices the lost tail.
         f.resize(f.size() - 20);
         setU32(f, H::kPackedLengthAt, getU32(f.data() + H::kPackedLengthAt) - 20);
       },
       true, LoadStatus::kUnpackFailed},
      {"unpacked length beyond the stream", true,
       [](Bytes& f) { setU32(f, H::kUnpackedLengthAt, getU32(f.data() + H::kUnpackedLengthAt) + 100); }, true,
       LoadStatus::kUnpackFailed},
      {"packed block beyond the file", true,
       [](Bytes& f) { setU32(f, H::kPackedLengthAt, getU32(f.data() + H::kPackedLengthAt) + 1); }, true, LoadStatus::kDamaged},
      {"packed block shorter than its head", true, [](Bytes& f) { setU32(f, H::kPackedLengthAt, 12); }, true,
       LoadStatus::kDamaged},
      {"packed offset beyond the file", true,
       [](Bytes& f) { setU32(f, H::kPackedOffsetAt, uint32_t(f.size())); }, true, LoadStatus::kDamaged},
      // Any packedFlag other than 1 is plain; packed bytes read as plain
      // point outside themselves.
      {"packedFlag 2, plain", false, [](Bytes& f) { f[H::kPackedFlagAt] = 2; }, true, LoadStatus::kLoaded},
      {"packedFlag 2, packed", true, [](Bytes& f) { f[H::kPackedFlagAt] = 2; }, true, LoadStatus::kDamaged},
      {"span index outside the image", false,
       [](Bytes& f) { setU32(f, H::kSpanIndexOffsetAt, uint32_t(f.size()) - 6); }, true, LoadStatus::kDamaged},
      {"detail index count beyond the image", false, [](Bytes& f) { setU32(f, H::kDetailIndexLastAt, 1000); }, true,
       LoadStatus::kDamaged},
      {"record area offset beyond the image", false,
       [](Bytes& f) { setU32(f, H::kRecordAreaOffsetAt, uint32_t(f.size()) + 1); }, true, LoadStatus::kDamaged},
      {"entry pointing outside the record area", false,
       [](Bytes& f) { putU24(f.data() + f.size() - 3, 0xFFFFFF); }, true, LoadStatus::kDamaged},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    GazetImageBuilder b = sampleBuilder();
    Bytes file = d.packed ? b.packed() : b.plain();
    d.change(file);
    // Has to follow the change, because the checksum must match the bytes as altered.
    if (d.reseal) sealChecksum(&file);
    LoadedData data;
    // GoogleTest evaluates the streamed part only when the comparison fails, so the second load
    // runs just to name the status that came back.
    EXPECT_EQ(loadBytes(file, &data), d.expected) << loadStatusName(loadBytes(file, &data));
  }
}

// Records that pass the checksum but do not hold together.
TEST(LoadedData, RejectsRecordsThatDoNotHoldTogether) {
  struct Case {
    const char* name;
    std::function<void(GazetImageBuilder&)> build;
  } cases[] = {
      {"reference forward",
       [](GazetImageBuilder& b) { b.span(0, b.record(kRefInline, 1, 0, {B::ref(100), B::text("x")})); }},
      {"reference beyond the area",
       [](GazetImageBuilder& b) {
         b.addSpan(0, 10, "a", "b");
         b.detail(5, b.record(kSpanRef, 0, 0, {B::ref(0xFFFFF0)}));
       }},
      {"kind 4 to a record that is not complete",
       [](GazetImageBuilder& b) {
         uint32_t inherit = b.record(kSpanEmpty, 0, 0, {});
         b.addSpan(0, 10, "a", "b");
         b.detail(5, b.record(kRecordRef, 0, 0, {B::ref(inherit)}));
       }},
      {"kind 4 forward",
       [](GazetImageBuilder& b) { b.span(0, b.record(kRecordRef, 1, 0, {B::ref(50)})); b.place(1, 0, "a", "b"); }},
      {"length width 5",
       [](GazetImageBuilder& b) {
         b.addSpan(0, 10, "a", "b");
         // The returned offset locates the record's head byte in the area, so the head can be
         // rewritten once the record is in place.
         uint32_t at = b.record(kUnknown, 0, 0x01020304, {});
         b.detail(5, at);
         // Widen the head's length field to 5 bytes.
         b.area()[at] = RecordHead{kUnknown, 0, 5}.pack();
       }},
      {"two equal detail starts",
       [](GazetImageBuilder& b) {
         b.addSpan(0, 10, "a", "b");
         // Both details start at 5; starts must ascend strictly, so equal ones are refused just as
         // descending ones are.
         b.addDetail(5, 5, "c", "d").addDetail(5, 5, "e", "f");
       }},
      {"span starts descending",
       [](GazetImageBuilder& b) { b.addSpan(100, 200, "a", "b").addSpan(50, 99, "c", "d"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GazetImageBuilder b;
    c.build(b);
    LoadedData data;
    // plain() seals what it builds, so kDamaged here comes from the checks behind the checksum.
    EXPECT_EQ(loadBytes(b.plain(), &data), LoadStatus::kDamaged);
  }
}

// A file large enough to be read in parts, whose size is no whole number
// of parts or pages, reads to the same bytes on any number of threads.
TEST(DataFile, ReadsALargeFileInPartsToTheSameBytes) {
  TempDir dir;
  // 9 MiB + 4097 = 9441281 bytes, one byte past a 4096-byte boundary. Neither 2 nor 3 divides it,
  // so no thread count above 1 in the loop splits it evenly.
  std::vector<uint8_t> bytes((size_t(9) << 20) + 4097);
  uint32_t x = 1;
  // A fixed sequence repeats on each run, and its varied bytes make a part read to the wrong place
  // show up.
  for (uint8_t& b : bytes) b = uint8_t((x = x * 1103515245u + 12345u) >> 24);
  writeFile(dir.file("large.dat"), bytes);
  for (unsigned threads : {1u, 2u, 3u, 4u, 16u}) {
    OwnedBytes file;
    ASSERT_EQ(readDataFile(dir.file("large.dat").c_str(), &file, threads), LoadStatus::kLoaded) << threads;
    // Must stop the test on a mismatch, because std::equal below reads bytes.size() bytes from the
    // buffer without a bound of its own.
    ASSERT_EQ(file.size, bytes.size()) << threads;
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), file.data.get())) << threads;
  }
  OwnedBytes none;
  EXPECT_EQ(readDataFile(dir.file("missing.dat").c_str(), &none, 4), LoadStatus::kCannotOpen);
  EXPECT_EQ(readDataFile(dir.path().c_str(), &none, 4), LoadStatus::kCannotRead);
}

TEST(LoadedData, FileFailures) {
  TempDir dir;
  LoadedData data;
  EXPECT_EQ(loadGazetData(dir.file("missing.dat").c_str(), &data), LoadStatus::kCannotOpen);
  EXPECT_EQ(loadGazetData(dir.path().c_str(), &data), LoadStatus::kCannotRead);
  writeFile(dir.file("gazet.dat"), sampleBuilder().packed());
  // The same object has been through two failed loads by now, which must not hinder a good one.
  EXPECT_EQ(loadGazetData(dir.file("gazet.dat").c_str(), &data), LoadStatus::kLoaded);
  EXPECT_EQ(data.recordCount, 4321u);
}

}  // namespace
}  // namespace gazet
