// Damaged gazet.dat images through the library's load: every truncation,
// every byte change with the checksum made to match again (so that the
// checks behind it are reached), offsets past the end in the header, the
// index entries, the references and the kind-4 targets, length widths of 5
// to 7, texts without terminators; plain and packed. Each image is either
// refused with a status or loaded, and a loaded one answers every lookup
// from inside its own table, exactly as the reference resolution does.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "gazetfmt/gazet_format.h"
#include "gazetfmt/record_appender.h"
#include "library/data_image.h"
#include "library/loaded_data.h"
#include "library/table_checks.h"
#include "tests/kit/gazet_image_builder.h"
#include "tests/kit/owned_copy.h"
#include "tests/kit/reference_text.h"

namespace gazet {
namespace {

using B = GazetImageBuilder;

// A small image with every record kind, every length width, references to
// texts first stored as a country and as an area, a kind-4 span and a
// kind-4 detail, and a record whose area refers to its own country. The
// positions of its offset fields are kept for the tests that aim them.
struct Fixture {
  GazetImageBuilder builder;
  std::vector<uint32_t> heads;       // area offsets of every record head
  std::vector<uint32_t> textRefs;    // area offsets of every text reference
  std::vector<uint32_t> recordRefs;  // area offsets of every kind-4 target field
  std::vector<uint32_t> recordRefHeads;  // and of the heads of those records
};

Fixture makeFixture() {
  Fixture f;
  B& b = f.builder;
  auto body = [&](uint32_t head) { return uint32_t(RecordHead::unpack(b.area()[head]).bodyAt(head)); };
  auto keep = [&](uint32_t head) {
    f.heads.push_back(head);
    return head;
  };
  auto textRef = [&](uint8_t kind, uint32_t length, std::vector<B::Part> parts, size_t refAt) {
    uint32_t head = keep(b.record(kind, 0, length, parts));
    f.textRefs.push_back(body(head) + uint32_t(refAt));
    return head;
  };

  const uint32_t cnBj = keep(b.place(1, 0xFF, "CN", "BJ"));  // kind 0, width 1
  b.span(0x100, cnBj);
  b.span(0x200, keep(b.place(1, 0xFDFF, "US", "")));  // kind 5, width 2
  const uint32_t again = keep(b.record(kRecordRef, 1, 0xFEFFFF, {B::ref(cnBj)}));  // width 3
  f.recordRefs.push_back(body(again));
  f.recordRefHeads.push_back(again);
  b.span(0x10000, again);
  b.span(0x1000000, keep(b.place(1, 0xFEFFFFFF, "JP", "BJ")));  // kind 2, width 4
  f.textRefs.push_back(body(f.heads.back()) + 3);

  const uint32_t cn = b.textOffset("CN"), bj = b.textOffset("BJ");
  b.detail(0x110, textRef(kRefInline, 0, {B::ref(cn), B::text("SH")}, 0));
  const uint32_t sh = b.lastText(0);
  b.detail(0x120, textRef(kRefRef, 0, {B::ref(cn), B::ref(sh)}, 0));
  f.textRefs.push_back(f.textRefs.back() + uint32_t(kAreaRefSize));
  b.detail(0x130, textRef(kEmptyRef, 0, {B::ref(bj)}, 0));
  b.detail(0x140, keep(b.record(kEmptyInline, 0, 0, {B::text("GZ")})));
  const uint32_t gz = b.lastText(0);
  b.detail(0x150, keep(b.record(kInlineEmpty, 0, 0, {B::text("HK")})));
  const uint32_t hk = b.lastText(0);
  b.detail(0x160, textRef(kRefEmpty, 0, {B::ref(hk)}, 0));
  b.detail(0x170, keep(b.record(kUnknown, 0, 3, {})));
  b.detail(0x180, keep(b.record(kSpanInline, 0, 0, {B::text("HD")})));
  b.detail(0x190, textRef(kSpanRef, 0, {B::ref(gz)}, 0));
  b.detail(0x1A0, keep(b.record(kSpanEmpty, 0, 0, {})));
  b.detail(0x1B0, keep(b.record(kInlineSpan, 0, 0, {B::text("TW")})));
  b.detail(0x1C0, textRef(kRefSpan, 0, {B::ref(hk)}, 0));
  b.detail(0x1D0, keep(b.record(kEmptySpan, 0, 0, {})));
  const uint32_t detailAgain = keep(b.record(kRecordRef, 0, 0, {B::ref(cnBj)}));
  f.recordRefs.push_back(body(detailAgain));
  f.recordRefHeads.push_back(detailAgain);
  b.detail(0x300, detailAgain);
  // Two equal new texts: the area refers to the country just before it.
  b.detail(0x310, keep(b.place(0, 0x315 - 0x310, "MO", "MO")));
  f.textRefs.push_back(uint32_t(b.area().size() - kAreaRefSize));  // the record's last bytes
  b.header().recordCount = 99;
  return f;
}

// The same image with both indexes in front of the record area, so that
// the image ends with the last record's text. Area offsets count from the
// record area and stay as they are.
Bytes indexesFirst(const Bytes& plain) {
  GazetHeader h;
  EXPECT_TRUE(GazetHeader::decodeFrom(ByteSpan(plain), &h));
  const size_t indexes = plain.size() - h.spanIndexOffset;
  Bytes out(plain.begin(), plain.begin() + kGazetHeaderSize);
  out.reserve(plain.size());
  const auto spanIndex = plain.begin() + std::ptrdiff_t(h.spanIndexOffset);
  out.insert(out.end(), spanIndex, plain.end());
  out.insert(out.end(), plain.begin() + kGazetHeaderSize, spanIndex);
  h.recordAreaOffset = uint32_t(kGazetHeaderSize + indexes);
  h.detailIndexOffset = uint32_t(kGazetHeaderSize + (h.detailIndexOffset - h.spanIndexOffset));
  h.spanIndexOffset = uint32_t(kGazetHeaderSize);
  h.encodeTo(out.data());
  sealChecksum(&out);
  return out;
}

// The packed form of a plain image, sealed; empty when it cannot be made.
Bytes packedFrom(const Bytes& plain) { return packPlainFile(ByteSpan(plain)); }

// Every answer of a loaded table lies inside its texts with the spare bytes
// the word-wise copy reads, and near every boundary of the table and of
// the image's own entries (and at some random addresses) the lookup gives
// the reference resolution's texts.
::testing::AssertionResult answersSoundly(const Bytes& file, const LoadedData& data) {
  const LookupTable& t = data.table;
  const std::vector<IntervalTexts> intervals = listIntervals(t);
  if (intervals.empty() || intervals[0].start != 0) {
    return ::testing::AssertionFailure() << "table shape";
  }
  const ByteSpan texts = t.textBytes();
  const char* const textsAt = reinterpret_cast<const char*>(texts.data());
  for (const IntervalTexts& i : intervals) {
    for (const char* text : {i.country, i.area}) {
      if (text < textsAt || text >= textsAt + texts.size()) {
        return ::testing::AssertionFailure() << "answer outside the texts";
      }
      const size_t at = size_t(text - textsAt);
      const void* nul = std::memchr(texts.data() + at, 0, texts.size() - at);
      if (nul == nullptr) return ::testing::AssertionFailure() << "answer without terminator";
      size_t end = size_t(static_cast<const uint8_t*>(nul) - texts.data());
      if (end + 16 > texts.size()) return ::testing::AssertionFailure() << "no spare bytes";
    }
  }
  OwnedBytes plain;
  if (unpackDataImage(ownedCopy(file), &plain) != LoadStatus::kLoaded) {
    return ::testing::AssertionFailure() << "loaded, but does not unpack again";
  }
  GazetView view;
  if (!openGazetView(plain.span(), &view)) return ::testing::AssertionFailure() << "no view";
  std::vector<uint32_t> probes = {0, 1, 0xFFFFFFFE, 0xFFFFFFFF};
  auto near = [&](uint64_t a) {
    for (uint64_t b : {a - 1, a, a + 1}) probes.push_back(uint32_t(b));
  };
  for (const IntervalTexts& i : intervals) near(i.start);
  for (uint64_t i = 0; i < view.spanCount + view.detailCount; ++i) {
    IndexEntry e = i < view.spanCount ? view.span(i) : view.detail(i - view.spanCount);
    near(e.start);
    DecodedRecord rec;
    if (decodeRecord(view.recordArea, e.areaOffset, &rec)) near(uint64_t(e.start) + rec.length);
  }
  std::mt19937 rng(7);
  for (int i = 0; i < 64; ++i) probes.push_back(uint32_t(rng()));
  char country[kTextBufferSize], area[kTextBufferSize];
  for (uint32_t address : probes) {
    t.copyTexts(address, country, area);
    ResolvedLocation r;
    if (!resolveAddress(view, address, &r)) {
      return ::testing::AssertionFailure() << "loaded, but " << address << " does not resolve";
    }
    const size_t cut = kTextBufferSize - 1;
    std::string wantCountry(referenceText(view, r.country, kUnknownCountryText).substr(0, cut));
    std::string wantArea(referenceText(view, r.area, kUnknownCountryText).substr(0, cut));
    if (country != wantCountry || area != wantArea) {
      return ::testing::AssertionFailure() << address << ": " << country << "/" << area
                                           << " where the reference gives " << wantCountry << "/"
                                           << wantArea;
    }
  }
  return ::testing::AssertionSuccess();
}

// A load that may start threads, and a build of the image cut into parts,
// come to what the load and the build on one thread do.
::testing::AssertionResult threadsAgree(const Bytes& file, LoadStatus alone, const LoadedData& data) {
  LoadedData threaded;
  const LoadStatus s = loadGazetDataFromBytes(ownedCopy(file), &threaded, 4);
  if (s != alone) return ::testing::AssertionFailure() << "with threads " << loadStatusName(s);
  if (s == LoadStatus::kLoaded && !sameTables(threaded.table, data.table)) {
    return ::testing::AssertionFailure() << "with threads, another table";
  }
  OwnedBytes plain;
  GazetView view;
  if (unpackDataImage(ownedCopy(file), &plain) != LoadStatus::kLoaded || !openGazetView(plain.span(), &view)) {
    return ::testing::AssertionSuccess();
  }
  LookupTable whole, inParts;
  const TableStatus one = buildLookupTable(view, &whole);
  const TableStatus parts = buildLookupTable(view, &inParts, nullptr, BuildThreads{4, WorkerTask()});
  if (one != parts || (one == TableStatus::kBuilt && !sameTables(whole, inParts))) {
    return ::testing::AssertionFailure() << "built in parts, another outcome";
  }
  return ::testing::AssertionSuccess();
}

// Loads `file`; a refusal must be one of `allowed`, a load must answer
// soundly; with threads the outcome is the same.
::testing::AssertionResult loadsSoundlyOrRefuses(const Bytes& file,
                                                 std::initializer_list<LoadStatus> allowed,
                                                 LoadStatus* status = nullptr) {
  LoadedData data;
  LoadStatus s = loadGazetDataFromBytes(ownedCopy(file), &data);
  if (status) *status = s;
  if (::testing::AssertionResult agree = threadsAgree(file, s, data); !agree) return agree;
  if (s == LoadStatus::kLoaded) return answersSoundly(file, data);
  for (LoadStatus a : allowed) {
    if (a == s) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "refused as " << loadStatusName(s);
}

struct Forms {
  Bytes plain, indexesFirst, packed;
};

Forms fixtureForms() {
  Bytes plain = makeFixture().builder.plain();
  return {plain, indexesFirst(plain), packedFrom(plain)};
}

TEST(DamagedImage, TheFixtureLoadsInEachForm) {
  Forms forms = fixtureForms();
  ASSERT_FALSE(forms.packed.empty());
  for (const Bytes* file : {&forms.plain, &forms.indexesFirst, &forms.packed}) {
    LoadedData data;
    ASSERT_EQ(loadGazetDataFromBytes(ownedCopy(*file), &data), LoadStatus::kLoaded);
    EXPECT_TRUE(answersSoundly(*file, data));
    EXPECT_EQ(data.recordCount, 99u);
    EXPECT_STREQ(countryTextOf(data.table, 0x180), "CN");
    EXPECT_STREQ(areaTextOf(data.table, 0x180), "HD");
    EXPECT_STREQ(areaTextOf(data.table, 0x312), "MO");
  }
}

// Each form needs all of its bytes, so every shorter file is damaged, with
// its checksum as it was or made to match the shorter file.
TEST(DamagedImage, EveryTruncationIsDamaged) {
  Forms forms = fixtureForms();
  for (const Bytes* full : {&forms.plain, &forms.indexesFirst, &forms.packed}) {
    for (size_t length = 0; length < full->size(); ++length) {
      Bytes cut(full->begin(), full->begin() + std::ptrdiff_t(length));
      LoadedData data;
      EXPECT_EQ(loadGazetDataFromBytes(ownedCopy(cut), &data), LoadStatus::kDamaged) << length;
      if (length < 4) continue;
      sealChecksum(&cut);
      EXPECT_EQ(loadGazetDataFromBytes(ownedCopy(cut), &data), LoadStatus::kDamaged)
          << length << ", sealed";
    }
  }
}

const std::vector<uint8_t (*)(uint8_t)> kChanges = {
    [](uint8_t b) { return uint8_t(b ^ 0x01); },
    [](uint8_t b) { return uint8_t(b ^ 0xE0); },  // a head's length width: 7 - width
    [](uint8_t b) { return uint8_t(~b); },
};

// Every byte behind the checksum, changed and sealed again. A change that
// keeps the image whole may load. Below the header, the packed form of the
// changed image must come to the same result as the plain one.
TEST(DamagedImage, EveryByteChangeUnderAMatchingChecksum) {
  const Bytes original = fixtureForms().plain;
  const std::initializer_list<LoadStatus> refusals = {LoadStatus::kDamaged, LoadStatus::kBadVersion};
  for (size_t at = 4; at < original.size(); ++at) {
    for (auto change : kChanges) {
      Bytes file = original;
      file[at] = change(file[at]);
      sealChecksum(&file);
      LoadStatus plainStatus;
      ASSERT_TRUE(loadsSoundlyOrRefuses(file, refusals, &plainStatus)) << "at " << at;
      if (at < kGazetHeaderSize || change != kChanges.front()) continue;
      Bytes packed = packedFrom(file);
      ASSERT_FALSE(packed.empty());
      LoadStatus packedStatus;
      ASSERT_TRUE(loadsSoundlyOrRefuses(packed, refusals, &packedStatus)) << "at " << at;
      EXPECT_EQ(packedStatus, plainStatus) << "at " << at;
    }
  }
}

// The packed file's own bytes changed: the properties, the stored length
// and the stream itself.
TEST(DamagedImage, EveryByteChangeOfAPackedFile) {
  const Bytes packed = fixtureForms().packed;
  for (size_t at = 4; at < packed.size(); ++at) {
    for (auto change : kChanges) {
      Bytes file = packed;
      file[at] = change(file[at]);
      sealChecksum(&file);
      // A changed unpacked length can ask for more memory than a 32-bit
      // process has: refused as no memory there.
      ASSERT_TRUE(loadsSoundlyOrRefuses(file, {LoadStatus::kDamaged, LoadStatus::kBadVersion,
                                               LoadStatus::kBadProperties,
                                               LoadStatus::kUnpackFailed, LoadStatus::kNoMemory}))
          << "at " << at;
    }
  }
}

void setU32(Bytes& f, size_t at, uint32_t v) { putU32(f.data() + at, v); }

// Header fields, index entries, references and kind-4 targets aimed past
// the end or the wrong way, and heads with length widths of 5 to 7: each
// one is damage.
TEST(DamagedImage, OffsetsPastTheEndAndImpossibleHeads) {
  const Fixture fixture = makeFixture();
  const Bytes plain = fixture.builder.plain();
  GazetHeader h;
  ASSERT_TRUE(GazetHeader::decodeFrom(ByteSpan(plain), &h));
  const uint32_t size = uint32_t(plain.size());
  const uint32_t areaSize = uint32_t(h.spanIndexOffset - kGazetHeaderSize);
  const uint64_t spans = indexEntryCount(h.spanIndexLast);
  const uint64_t entries = spans + indexEntryCount(h.detailIndexLast);
  ASSERT_EQ(fixture.textRefs.size(), 9u);
  ASSERT_EQ(fixture.recordRefs.size(), 2u);
  ASSERT_EQ(fixture.heads.size(), entries);

  struct Case {
    std::string name;
    Bytes file;
  };
  std::vector<Case> cases;
  auto changed = [&](std::string name, auto change) {
    Bytes file = plain;
    change(file);
    sealChecksum(&file);
    cases.push_back({std::move(name), std::move(file)});
  };
  for (uint32_t v : {size, size + 1, 0xFFFFFFFFu}) {
    changed("recordAreaOffset " + std::to_string(v),
            [&](Bytes& f) { setU32(f, GazetHeader::kRecordAreaOffsetAt, v); });
  }
  for (uint32_t v : {size - 6, size, 0xFFFFFFF0u}) {
    changed("spanIndexOffset " + std::to_string(v),
            [&](Bytes& f) { setU32(f, GazetHeader::kSpanIndexOffsetAt, v); });
    changed("detailIndexOffset " + std::to_string(v),
            [&](Bytes& f) { setU32(f, GazetHeader::kDetailIndexOffsetAt, v); });
  }
  // An index that runs one entry past the end of the image, or far beyond it.
  for (uint32_t v : {uint32_t(entries), 0x7FFFFFFFu, 0xFFFFFFFEu}) {
    changed("spanIndexLast " + std::to_string(v),
            [&](Bytes& f) { setU32(f, GazetHeader::kSpanIndexLastAt, v); });
  }
  for (uint32_t v : {uint32_t(entries - spans), 0x7FFFFFFFu, 0xFFFFFFFEu}) {
    changed("detailIndexLast " + std::to_string(v),
            [&](Bytes& f) { setU32(f, GazetHeader::kDetailIndexLastAt, v); });
  }
  for (uint64_t i = 0; i < entries; ++i) {
    const size_t field = size_t(h.spanIndexOffset + kIndexEntrySize * i + IndexEntry::kAreaOffsetAt);
    for (uint32_t v : {areaSize + uint32_t(kIndexEntrySize * entries), 0xFFFFFFu}) {
      changed("entry " + std::to_string(i) + " -> " + std::to_string(v),
              [&](Bytes& f) { putU24(&f[field], v); });
    }
  }
  // A reference must name a terminated text that begins before it; a
  // kind-4 target, a complete record before it.
  uint32_t inheritingHead = 0;
  for (uint32_t head : fixture.heads) {
    if (RecordHead::unpack(plain[kGazetHeaderSize + head]).kind == kSpanInline) inheritingHead = head;
  }
  ASSERT_NE(inheritingHead, 0u);
  for (uint32_t at : fixture.textRefs) {
    for (uint32_t v : {at, at + 1, areaSize + uint32_t(kIndexEntrySize * entries), 0xFFFFFFu}) {
      changed("text reference at " + std::to_string(at) + " -> " + std::to_string(v),
              [&](Bytes& f) { putU24(&f[kGazetHeaderSize + at], v); });
    }
  }
  for (size_t i = 0; i < fixture.recordRefs.size(); ++i) {
    const uint32_t at = fixture.recordRefs[i], head = fixture.recordRefHeads[i];
    // Itself, forward, past the end, a record that inherits, a kind-4 record.
    for (uint32_t v : {head, head + 1, areaSize + 100, 0xFFFFFFu, inheritingHead,
                       fixture.recordRefHeads[0]}) {
      if (i == 0 && v == fixture.recordRefHeads[0]) continue;  // that is itself, above
      changed("record reference at " + std::to_string(at) + " -> " + std::to_string(v),
              [&](Bytes& f) { putU24(&f[kGazetHeaderSize + at], v); });
    }
  }
  for (uint32_t head : fixture.heads) {
    for (uint8_t width = 5; width <= 7; ++width) {
      changed("width " + std::to_string(width) + " at " + std::to_string(head), [&](Bytes& f) {
        RecordHead rh = RecordHead::unpack(f[kGazetHeaderSize + head]);
        rh.lengthWidth = width;
        f[kGazetHeaderSize + head] = rh.pack();
      });
    }
  }
  // A kind-4 target whose own head has an impossible width.
  changed("kind-4 target of width 5", [&](Bytes& f) {
    f[kGazetHeaderSize + fixture.heads[0]] = RecordHead{kInlineInline, 1, 5}.pack();
  });
  // The last text of the image without its terminator.
  {
    Bytes file = indexesFirst(plain);
    file.back() = 'x';
    sealChecksum(&file);
    cases.push_back({"last text unterminated", file});
  }
  for (const Case& c : cases) {
    LoadedData data;
    EXPECT_EQ(loadGazetDataFromBytes(ownedCopy(c.file), &data), LoadStatus::kDamaged) << c.name;
    Bytes packed = packedFrom(c.file);
    ASSERT_FALSE(packed.empty()) << c.name;
    EXPECT_EQ(loadGazetDataFromBytes(ownedCopy(packed), &data), LoadStatus::kDamaged)
        << c.name << ", packed";
  }
}

// The fields of the packed block: where it lies, how long it is and how
// long it unpacks. None may be trusted beyond the file or the stream.
TEST(DamagedImage, PackedFieldsThatDoNotFitTheFile) {
  const Bytes packed = fixtureForms().packed;
  const uint32_t size = uint32_t(packed.size());
  GazetHeader h;
  ASSERT_TRUE(GazetHeader::decodeFrom(ByteSpan(packed), &h));
  constexpr size_t kOffset = GazetHeader::kPackedOffsetAt, kLength = GazetHeader::kPackedLengthAt,
                   kUnpacked = GazetHeader::kUnpackedLengthAt;
  struct Case {
    const char* name;
    size_t field;
    uint32_t value;
    std::optional<LoadStatus> status;  // none: any refusal, or a sound load
  } cases[] = {
      {"block from offset 0", kOffset, 0, std::nullopt},
      {"block inside the header", kOffset, 56, std::nullopt},
      {"block past the end", kOffset, size, LoadStatus::kDamaged},
      {"block offset near 2^32", kOffset, 0xFFFFFFF0u, LoadStatus::kDamaged},
      {"block longer than the file", kLength, size, LoadStatus::kDamaged},
      {"block length near 2^32", kLength, 0xFFFFFFFFu, LoadStatus::kDamaged},
      {"block without its head", kLength, 5, LoadStatus::kDamaged},
      {"unpacks to nothing", kUnpacked, 0, LoadStatus::kUnpackFailed},
      {"unpacks to one byte less", kUnpacked, h.unpackedLength - 1, LoadStatus::kUnpackFailed},
      {"unpacks to far more than the stream holds", kUnpacked, 1u << 28, LoadStatus::kUnpackFailed},
  };
  for (const Case& c : cases) {
    Bytes file = packed;
    setU32(file, c.field, c.value);
    sealChecksum(&file);
    LoadedData data;
    LoadStatus s = loadGazetDataFromBytes(ownedCopy(file), &data);
    if (c.status) {
      EXPECT_EQ(s, *c.status) << c.name << ": " << loadStatusName(s);
    } else {
      EXPECT_TRUE(loadsSoundlyOrRefuses(file, {LoadStatus::kDamaged, LoadStatus::kBadProperties,
                                               LoadStatus::kUnpackFailed, LoadStatus::kNoMemory}))
          << c.name;
    }
  }
}

}  // namespace
}  // namespace gazet
