// Damaged QQwry files derived from small fixtures: every truncation, every
// single-byte change, every offset pointed past the end. Each must be walked
// into a sound model or refused with one of the reader's messages; none may
// read outside the image (the sanitizer build checks that), and none may be
// walked into a model that breaks the table's invariants.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "source/source_reader.h"
#include "tests/kit/qqwry_builder.h"

namespace gazet {
namespace {

using B = QqwryBuilder;

constexpr SourceStatus kDamaged = SourceStatus::kDamaged;

struct Walk {
  bool ok = false;
  SourceOutcome outcome;
  Model model;
};

// Walks a copy of `bytes` held in a buffer of exactly their size, so that a
// read one byte past the end is caught.
Walk walk(const std::vector<uint8_t>& bytes) {
  SourceImage image = sourceImageOf(bytes);
  Walk w;
  w.outcome = readSource(image, "in.dat", SourceRequest{}, &w.model);
  w.ok = w.outcome.ok();
  return w;
}

// What a successful walk promises its readers, whatever the input held.
::testing::AssertionResult soundModel(const Walk& w, size_t inputSize) {
  const Model& m = w.model;
  const auto& records = m.ranges.records;
  if (w.outcome.validCount != m.ranges.validCount) {
    return ::testing::AssertionFailure() << "validCount " << w.outcome.validCount;
  }
  if (records.empty()) return ::testing::AssertionFailure() << "no records";
  uint64_t total = 0;
  for (const TextEntry& e : m.texts.entries) {
    if (e.text.size() > inputSize) return ::testing::AssertionFailure() << "a text longer than the file";
    total += e.text.size() + 1;
  }
  if (total != m.texts.totalBytes) return ::testing::AssertionFailure() << "totalBytes";
  for (size_t k = 0; k < records.size(); ++k) {
    const RangeRecord& r = records[k];
    if (r.start > r.end) return ::testing::AssertionFailure() << "inverted record " << k;
    if (k > 0 && r.start != uint64_t(records[k - 1].end) + 1) {
      return ::testing::AssertionFailure() << "record " << k << " does not follow its predecessor";
    }
    // An entry of two empty texts followed by a hole is kept apart from the
    // gap record after it: the only neighbours that may share a location.
    if (k > 0 && r.locationId == records[k - 1].locationId && !r.isEmpty) {
      return ::testing::AssertionFailure() << "record " << k << " repeats its predecessor";
    }
    if (r.locationId >= m.locations.entries.size()) {
      return ::testing::AssertionFailure() << "the location of record " << k << " out of range";
    }
    const LocationEntry& loc = m.locations.entries[r.locationId];
    if (loc.countryId >= m.texts.entries.size() || loc.areaId >= m.texts.entries.size()) {
      return ::testing::AssertionFailure() << "a text id of record " << k << " out of range";
    }
    bool empty = countryText(m, loc).empty() && areaText(m, loc).empty();
    if (r.isEmpty != empty) return ::testing::AssertionFailure() << "isEmpty of record " << k;
  }
  if (m.ranges.validCount > records.size()) return ::testing::AssertionFailure() << "validCount";
  return ::testing::AssertionSuccess();
}

// Either a sound model or one of the reader's refusals.
::testing::AssertionResult walkedOrRefused(const std::vector<uint8_t>& bytes) {
  Walk w = walk(bytes);
  if (w.ok) return soundModel(w, bytes.size());
  switch (w.outcome.status) {
    case SourceStatus::kDamaged:
    case SourceStatus::kVariant:
    case SourceStatus::kOutOfOrder:
      return ::testing::AssertionSuccess();
    default:
      return ::testing::AssertionFailure() << "refused with " << int(w.outcome.status);
  }
}

// A file as real databases are laid out (records, then the index at the
// end), with every location form the builder makes: inline texts, shared
// location parts (mode 1), shared countries (mode 2), shared areas, empty
// texts, a hole between ranges and the top address.
std::vector<uint8_t> indexLastFixture() {
  return B()
      .add(0, 0x00FFFFFF, "IANA", "resv")
      .add(0x01000000, 0x010000FF, "US", "CZ88")
      .add(0x01000100, 0x010001FF, "CN", "CZ88")
      .add(0x01000200, 0x010002FF, "US", "CZ88")
      .add(0x01000400, 0x01FFFFFF, "CN", "")
      .add(0x02000000, 0xFFFFFFFF, "", "x")
      .build();
}

// The index right after the header and the records behind it, so that a
// cut end or an offset past the end lands in a record or a text. Every
// byte of the file is read by some entry, and the file ends with the
// terminator of the last text.
struct IndexFirst {
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> offsetFields;  // positions of every u24 file offset
};

IndexFirst indexFirstFixture() {
  constexpr uint32_t kEntries = 6;
  B b;
  uint32_t index = b.putBytes(std::string(7 * kEntries, '\0'));
  std::vector<uint32_t> fields;
  std::vector<uint32_t> records;
  // Inline texts.
  records.push_back(b.putRecord(0x00FFFFFF, B::text("CN") + B::text("BJ")));
  const uint32_t cn = records.back() + 4, bj = cn + 3;
  // The same location part again (mode 1).
  records.push_back(b.putRecord(0x010001FF, B::redirect(1, cn)));
  fields.push_back(records.back() + 5);
  // Country and area both redirected (mode 2, area redirect).
  records.push_back(b.putRecord(0x010003FF, B::redirect(2, cn) + B::redirect(2, bj)));
  fields.push_back(records.back() + 5);
  fields.push_back(records.back() + 9);
  // An inline country and a redirected area.
  records.push_back(b.putRecord(0x010000FF, B::text("US") + B::redirect(2, bj)));
  fields.push_back(records.back() + 8);
  // Mode 1 to a part that redirects its country again.
  const uint32_t part = b.putBytes(B::redirect(2, records.back() + 4) + B::text("SH"));
  fields.push_back(part + 1);
  records.push_back(b.putRecord(0x010002FF, B::redirect(1, part)));
  fields.push_back(records.back() + 5);
  // The last record ends the file.
  records.push_back(b.putRecord(0xFFFFFFFF, B::text("JP") + B::text("TK")));
  std::vector<uint8_t> bytes = b.headerOverride(index, index + 7 * (kEntries - 1)).build();
  // In address order the locations alternate, so that no entry merges.
  const uint32_t starts[kEntries] = {0, 0x01000000, 0x01000100, 0x01000200, 0x01000300, 0x01000400};
  const uint32_t order[kEntries] = {0, 3, 1, 4, 2, 5};
  for (uint32_t i = 0; i < kEntries; ++i) {
    putU32(&bytes[index + 7 * i], starts[i]);
    putU24(&bytes[index + 7 * i + 4], records[order[i]]);
    fields.push_back(index + 7 * i + 4);
  }
  return {bytes, fields};
}

TEST(DamagedSource, TheFixturesThemselvesWalk) {
  for (const std::vector<uint8_t>& bytes : {indexLastFixture(), indexFirstFixture().bytes}) {
    Walk w = walk(bytes);
    ASSERT_TRUE(w.ok) << w.outcome.detail;
    EXPECT_TRUE(soundModel(w, bytes.size()));
    EXPECT_GE(w.model.ranges.records.size(), 6u);
  }
  // Every text of the second fixture arrives, through each redirect.
  Walk w = walk(indexFirstFixture().bytes);
  std::set<std::string> texts;
  for (const TextEntry& e : w.model.texts.entries) texts.emplace(e.text);
  EXPECT_EQ(texts, (std::set<std::string>{"CN", "BJ", "US", "SH", "JP", "TK"}));
}

// Both fixtures need every one of their bytes: any shorter file is damaged,
// whether the cut falls in the header, the index, a record or a text.
TEST(DamagedSource, EveryTruncationIsDamaged) {
  for (const std::vector<uint8_t>& full : {indexLastFixture(), indexFirstFixture().bytes}) {
    for (size_t length = 0; length < full.size(); ++length) {
      std::vector<uint8_t> cut(full.begin(), full.begin() + std::ptrdiff_t(length));
      Walk w = walk(cut);
      EXPECT_FALSE(w.ok) << "length " << length;
      EXPECT_EQ(w.outcome.status, kDamaged) << "length " << length;
    }
  }
}

TEST(DamagedSource, EverySingleByteChangeWalksOrIsRefused) {
  struct Change {
    const char* name;
    uint8_t (*apply)(uint8_t);
  } changes[] = {
      {"low bit", [](uint8_t b) { return uint8_t(b ^ 0x01); }},
      {"high bit", [](uint8_t b) { return uint8_t(b ^ 0x80); }},
      {"inverted", [](uint8_t b) { return uint8_t(~b); }},
      {"zero", [](uint8_t) { return uint8_t(0); }},
      {"mode 1", [](uint8_t) { return uint8_t(1); }},
      {"mode 2", [](uint8_t) { return uint8_t(2); }},
      {"variant mode", [](uint8_t) { return uint8_t(5); }},
  };
  for (const std::vector<uint8_t>& fixture : {indexLastFixture(), indexFirstFixture().bytes}) {
    for (size_t at = 0; at < fixture.size(); ++at) {
      for (const Change& c : changes) {
        std::vector<uint8_t> bytes = fixture;
        bytes[at] = c.apply(bytes[at]);
        if (bytes[at] == fixture[at]) continue;
        ASSERT_TRUE(walkedOrRefused(bytes)) << c.name << " at " << at;
      }
    }
  }
}

// Every file offset of the second fixture (index entries' record offsets,
// mode-1 and mode-2 redirects, area redirects) pointed at the end of the
// file or beyond it.
TEST(DamagedSource, OffsetsPastTheEndAreDamaged) {
  IndexFirst fixture = indexFirstFixture();
  const uint32_t size = uint32_t(fixture.bytes.size());
  ASSERT_EQ(fixture.offsetFields.size(), 12u);
  for (uint32_t field : fixture.offsetFields) {
    for (uint32_t target : {size, size + 1, size + 1000, 0xFFFFFFu}) {
      std::vector<uint8_t> bytes = fixture.bytes;
      putU24(&bytes[field], target);
      Walk w = walk(bytes);
      EXPECT_FALSE(w.ok) << "field " << field << " -> " << target;
      EXPECT_EQ(w.outcome.status, kDamaged) << "field " << field << " -> " << target;
    }
  }
}

// Header offsets that promise an index the file does not hold are refused
// before anything is reserved for it.
TEST(DamagedSource, HeadersPromisingMoreThanTheFileHolds) {
  std::vector<uint8_t> fixture = indexLastFixture();
  const uint32_t first = getU32(fixture.data()), size = uint32_t(fixture.size());
  struct Case {
    const char* name;
    uint32_t first, last;
  } cases[] = {
      {"one entry more than the file holds", first, size},
      {"an index of 2^32 / 7 entries", 8, 8 + 7 * 613566755u},
      {"last offset at the top", first, first + 7 * ((0xFFFFFFFFu - first) / 7)},
      {"first offset past the end", size + 7, size + 14},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = fixture;
    putU32(&bytes[0], c.first);
    putU32(&bytes[4], c.last);
    Walk w = walk(bytes);
    EXPECT_FALSE(w.ok) << c.name;
    EXPECT_EQ(w.outcome.status, kDamaged) << c.name;
    EXPECT_EQ(w.model.ranges.records.capacity(), 0u) << c.name;
  }
}

// The pool counts its bytes in 32 bits. Redirects into the middle of a long
// text make a distinct text of every suffix, so a file of a megabyte can
// bring gigabytes of texts; the walk refuses the text that would overflow
// the count, and takes texts the pool already holds. (The pool starts near
// its limit here, as such a file would leave it, instead of being filled.)
TEST(DamagedSource, TextsBeyondThePoolsByteCountAreDamaged) {
  B b;
  const uint32_t text = b.putText(std::string(40, 'x'));
  for (uint32_t i = 0; i < 20; ++i) {
    b.entry(i * 10, b.putRecord(i * 10 + 9, B::redirect(2, text + i) + B::text("")));
  }
  const std::vector<uint8_t> bytes = b.build();
  struct Case {
    uint32_t room;  // bytes the count can still take
    bool ok;
  } cases[] = {{100000, true}, {500, false}, {0, false}};
  for (const Case& c : cases) {
    Model model;
    internText(model.texts, "");
    model.texts.totalBytes = UINT32_MAX - c.room;
    SourceImage image = sourceImageOf(bytes);
    const SourceOutcome outcome = readSource(image, "in.dat", SourceRequest{}, &model);
    EXPECT_EQ(outcome.ok(), c.ok) << c.room;
    if (!c.ok) {
      EXPECT_EQ(outcome.status, kDamaged) << c.room;
    } else {
      EXPECT_EQ(model.texts.entries.size(), 21u);
      EXPECT_EQ(model.texts.totalBytes, UINT32_MAX - c.room + (41 + 22) * 10);
    }
  }
}

}  // namespace
}  // namespace gazet
