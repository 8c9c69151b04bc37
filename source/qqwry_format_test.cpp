/*
 * Checks the QQwry decoders on small images built in memory. The header test passes offsets and
 * sizes straight to decodeQqwryHeader. The entry tests decode the header first, because
 * decodeQqwryEntry relies on an accepted index, and then read entry 0 of two entries that share
 * one record. runDecodeCases serves the cases whose record lies ahead of the index, while the
 * truncation test appends its record behind the index, where the end of the file can cut it.
 */
#include "source/qqwry_format.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/kit/qqwry_builder.h"

namespace gazet {
namespace {

using B = QqwryBuilder;

// Whatever follows the two offsets stays zero, as the header check reads nothing else. Below 8
// bytes the offsets are left out, since they would not fit.
std::vector<uint8_t> headerBytes(uint32_t first, uint32_t last, size_t size) {
  std::vector<uint8_t> bytes(size, 0);
  if (size >= 8) {
    putU32(bytes.data(), first);
    putU32(bytes.data() + 4, last);
  }
  return bytes;
}

TEST(QqwryHeaderTest, AcceptsOnlyAnIndexOfWholeEntriesInsideTheFile) {
  std::vector<uint8_t> valid = B().add(0, 9, "a", "b").add(10, 19, "c", "d").build();
  std::vector<uint8_t> shortByOne = valid;
  shortByOne.pop_back();
  // The sizes sit on the boundary: a last entry at 15 takes 7 bytes, so 22 bytes pass and 21 do
  // not. With offsets 8 and 16 the file has 16 + 7 = 23 bytes, which leaves the remainder of 8 by
  // 7 as the only ground for refusal. The offsets near 2^32 are 7 apart, so they pass the order
  // and length checks and reach the comparison with the file's size.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool ok;
    uint32_t entryCount;
  } cases[] = {
      {"empty file", {}, false, 0},
      {"nine bytes", headerBytes(8, 15, 9), false, 0},
      {"two entries, last ends at the file's end", headerBytes(8, 15, 22), true, 2},
      {"valid fixture", valid, true, 2},
      {"file ends one byte inside the last entry", shortByOne, false, 0},
      {"last entry one byte past the end", headerBytes(8, 15, 21), false, 0},
      {"equal offsets: a single entry", headerBytes(8, 8, 15), false, 0},
      {"last below first", headerBytes(15, 8, 22), false, 0},
      {"length not a multiple of seven", headerBytes(8, 16, 23), false, 0},
      {"offsets near 2^32 do not wrap", headerBytes(0xFFFFFFF0, 0xFFFFFFF7, 22), false, 0},
  };
  for (const Case& c : cases) {
    QqwryHeader header;
    EXPECT_EQ(decodeQqwryHeader(c.bytes, &header), c.ok) << c.name;
    // A refused header is left unwritten, so its count is compared only on success.
    if (c.ok) {
      EXPECT_EQ(header.entryCount, c.entryCount) << c.name;
    }
  }
}

// Each case emits its records into the fixture and returns the offset of
// the record that the decoded entry points at.
struct DecodeCase {
  const char* name;
  std::function<uint32_t(B&)> emit;
  EntryStatus status;
  // Both texts are compared only when the status is kOk; other cases leave them empty.
  std::string country;
  std::string area;
};

void runDecodeCases(const std::vector<DecodeCase>& cases) {
  for (const DecodeCase& c : cases) {
    B b;
    uint32_t record = c.emit(b);
    // Two entries, because the header check refuses an index of one. Both lead to the same record,
    // and only the first is decoded.
    b.entry(0x01020304, record).entry(0x7F000000, record);
    std::vector<uint8_t> image = b.build();
    QqwryHeader header;
    ASSERT_TRUE(decodeQqwryHeader(image, &header)) << c.name;
    QqwryEntry entry;
    EXPECT_EQ(decodeQqwryEntry(image, header.entryOffset(0), &entry), c.status) << c.name;
    if (c.status != EntryStatus::kOk) continue;
    EXPECT_EQ(entry.start, 0x01020304u) << c.name;
    EXPECT_EQ(entry.end, 0x010203FFu) << c.name;
    EXPECT_EQ(entry.country, c.country) << c.name;
    EXPECT_EQ(entry.area, c.area) << c.name;
  }
}

// runDecodeCases expects this end address of a decoded entry, so a record meant to give kOk must
// carry it.
constexpr uint32_t kEnd = 0x010203FF;

TEST(QqwryEntryTest, DecodesEveryLocationForm) {
  runDecodeCases({
      {"inline texts", [](B& b) { return b.putRecord(kEnd, B::text("CN") + B::text("Area")); },
       EntryStatus::kOk, "CN", "Area"},
      {"leading zero: empty country, area at the next byte",
       [](B& b) { return b.putRecord(kEnd, B::text("") + B::text("Area")); }, EntryStatus::kOk, "",
       "Area"},
      {"GBK text starting at byte 0xB1",
       [](B& b) { return b.putRecord(kEnd, B::text("\xB1\xB1\xBE\xA9") + B::text("")); },
       EntryStatus::kOk, "\xB1\xB1\xBE\xA9", ""},
      {"mode 2: country redirected, area 4 bytes after the mode byte",
       [](B& b) {
         // The target is put first, because the redirect needs its offset.
         uint32_t country = b.putText("Far");
         return b.putRecord(kEnd, B::redirect(2, country) + B::text("Near"));
       },
       EntryStatus::kOk, "Far", "Near"},
      {"area field starting with 2 is redirected",
       [](B& b) {
         uint32_t area = b.putText("FarArea");
         return b.putRecord(kEnd, B::text("CN") + B::redirect(2, area));
       },
       EntryStatus::kOk, "CN", "FarArea"},
      {"area field starting with 1 is text",
       [](B& b) { return b.putRecord(kEnd, B::text("CN") + B::text("\x01xy")); }, EntryStatus::kOk,
       "CN", "\x01xy"},
      {"mode 1 to inline texts",
       [](B& b) {
         uint32_t part = b.putBytes(B::text("C1") + B::text("A1"));
         return b.putRecord(kEnd, B::redirect(1, part));
       },
       EntryStatus::kOk, "C1", "A1"},
      {"mode 1 to a mode 2 part: the country is redirected again",
       [](B& b) {
         uint32_t country = b.putText("C2");
         uint32_t area = b.putText("A2");
         // The country redirect takes 4 bytes, so the area's redirect begins at part + 4. Reaching
         // either text takes two hops: mode 1, then mode 2.
         uint32_t part = b.putBytes(B::redirect(2, country) + B::redirect(2, area));
         return b.putRecord(kEnd, B::redirect(1, part));
       },
       EntryStatus::kOk, "C2", "A2"},
      {"mode 1 to a part starting with 1: a country text starting with 0x01",
       [](B& b) {
         // The offset 0x414243 is stored little-endian as 43 42 41, so the part reads 01 "CBA",
         // and the added zero ends that text. Were the 1 followed as a mode, the offset would lie
         // far outside this small image and the result would be kDamaged.
         uint32_t part = b.putBytes(B::redirect(1, 0x414243) + std::string(1, '\0') + B::text("A"));
         return b.putRecord(kEnd, B::redirect(1, part));
       },
       EntryStatus::kOk, "\x01" "CBA", "A"},
      {"mode 1 to a part starting with 5: text, not a variant",
       [](B& b) {
         // As the first byte of the record's own location part, 5 would give kVariant; that test
         // is not repeated on the target of mode 1.
         uint32_t part = b.putBytes(B::text("\x05v") + B::text("A"));
         return b.putRecord(kEnd, B::redirect(1, part));
       },
       EntryStatus::kOk, "\x05v", "A"},
      {"a redirected text is read as it stands",
       [](B& b) {
         // Taken as a second redirect, "xyz" would be the offset 0x7A7978, outside the image, so a
         // decoder that followed it would report damage.
         uint32_t country = b.putText("\x02xyz");
         return b.putRecord(kEnd, B::redirect(2, country) + B::text(""));
       },
       EntryStatus::kOk, "\x02xyz", ""},
  });
}

TEST(QqwryEntryTest, ModeBytesThreeToNineAreAVariant) {
  std::vector<DecodeCase> cases;
  for (uint8_t mode = 3; mode <= 9; ++mode) {
    cases.push_back({"variant mode",
                     [mode](B& b) {
                       // The bytes after the mode would also read as two terminated texts, so only
                       // the check of the mode byte can turn the entry away.
                       return b.putRecord(kEnd, std::string(1, char(mode)) + B::text("x") +
                                                    B::text("y"));
                     },
                     EntryStatus::kVariant, "", ""});
  }
  runDecodeCases(cases);
}

TEST(QqwryEntryTest, OffsetsOutsideTheImageAreDamage) {
  // Fits in a u24 offset yet lies far beyond these small images.
  constexpr uint32_t kFar = 0xFFFFF0;
  runDecodeCases({
      {"record offset past the end", [](B&) { return kFar; }, EntryStatus::kDamaged, "", ""},
      {"mode 1 target past the end",
       [](B& b) { return b.putRecord(kEnd, B::redirect(1, kFar)); }, EntryStatus::kDamaged, "",
       ""},
      {"mode 2 country past the end",
       [](B& b) { return b.putRecord(kEnd, B::redirect(2, kFar) + B::text("A")); },
       EntryStatus::kDamaged, "", ""},
      {"area redirect past the end",
       [](B& b) { return b.putRecord(kEnd, B::text("C") + B::redirect(2, kFar)); },
       EntryStatus::kDamaged, "", ""},
      {"mode 1 to a mode 2 part whose country lies past the end",
       [](B& b) {
         // The part itself is inside the image, so the entry head decodes and the failure comes
         // from decodeQqwryTexts.
         uint32_t part = b.putBytes(B::redirect(2, kFar) + B::text("A"));
         return b.putRecord(kEnd, B::redirect(1, part));
       },
       EntryStatus::kDamaged, "", ""},
  });
}

// Records at the very end of the file, after the index, so that a field or a
// text can be cut by the end of the file.
TEST(QqwryEntryTest, FieldsCutByTheEndOfTheFileAreDamage) {
  struct Case {
    const char* name;
    // Lengths are given explicitly because the tails hold zero bytes and must not gain a
    // terminator. The literal is split before "CN" because C is a hex digit and would be taken
    // into the \x01 escape. The first four full bytes are the end address 0x010203FF.
    std::string tail;  // the record, the last bytes of the file
  } cases[] = {
      {"end address cut", std::string("\xFF\x03", 2)},
      {"no mode byte", std::string("\xFF\x03\x02\x01", 4)},
      {"mode 1 offset cut", std::string("\xFF\x03\x02\x01\x01\x00", 6)},
      {"country text without terminator", std::string("\xFF\x03\x02\x01" "CN", 6)},
      {"no area field", std::string("\xFF\x03\x02\x01" "CN\0", 7)},
      {"area text without terminator", std::string("\xFF\x03\x02\x01" "CN\0Ar", 9)},
      {"area redirect cut", std::string("\xFF\x03\x02\x01" "CN\0\x02\x08", 9)},
  };
  for (const Case& c : cases) {
    B b;
    // The index is written from here() on, so the tail begins 2 * 7 = 14 bytes later. The entries
    // can point there before the tail exists.
    uint32_t record = b.here() + 2 * kQqwryIndexEntrySize;
    b.entry(0x01020304, record).entry(0x7F000000, record);
    std::vector<uint8_t> image = b.build();
    // Bytes after the index do not trouble the header check, which only asks that the last entry
    // lies inside the file.
    image.insert(image.end(), c.tail.begin(), c.tail.end());
    QqwryHeader header;
    ASSERT_TRUE(decodeQqwryHeader(image, &header)) << c.name;
    QqwryEntry entry;
    EXPECT_EQ(decodeQqwryEntry(image, header.entryOffset(0), &entry), EntryStatus::kDamaged)
        << c.name;
    // The same record with its terminators in place decodes.
    if (std::string_view(c.name) == "area text without terminator") {
      // One zero byte turns the damaged record into a good one, which shows that the entries do
      // point at the tail and that the missing terminator alone caused the failure.
      image.push_back(0);
      EXPECT_EQ(decodeQqwryEntry(image, header.entryOffset(0), &entry), EntryStatus::kOk);
      EXPECT_EQ(entry.area, "Ar");
    }
  }
}

}  // namespace
}  // namespace gazet
