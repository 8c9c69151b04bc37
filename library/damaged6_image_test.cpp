// Damaged gazet6.dat images through the library's load: a table of named
// damages, each refused with its status; then every byte changed with the
// seal made to match again, and every truncation: each image is refused or
// loaded, and a loaded one answers as the reference resolution over it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gazetfmt/gazet6_view.h"
#include "library/loaded_data.h"
#include "library/loaded_data6.h"
#include "tests/kit/gazet6_image_builder.h"
#include "tests/kit/gazet_image_builder.h"
#include "tests/kit/owned_copy.h"
#include "tests/kit/reference6_text.h"
#include "tests/kit/table6_texts.h"

namespace gazet {
namespace {

// The status of a load on one thread, which a load with the seal on a
// thread of its own must give too.
LoadStatus load(const Bytes& file) {
  LoadedData6 one, threaded;
  const LoadStatus status = loadGazet6DataFromBytes(ownedCopy(ByteSpan(file)), &one);
  EXPECT_EQ(loadGazet6DataFromBytes(ownedCopy(ByteSpan(file)), &threaded, 2), status) << "seal on a thread";
  return status;
}

// The byte of the record area at `areaOffset` in the plain file.
size_t inFile(uint32_t areaOffset) { return kGazet6HeaderSize + areaOffset; }

Bytes resealed(Bytes file) {
  sealImage(&file);
  return file;
}

TEST(Damaged6Image, EachDamageIsRefusedWithItsStatus) {
  const Gazet6KindsFixture f = gazet6KindsFixture();
  const Bytes plain = f.builder.plain();
  const Bytes packed = f.builder.packed();
  ASSERT_FALSE(packed.empty());
  auto withU32 = [&](size_t at, uint32_t v) {
    Bytes b = plain;
    putU32(b.data() + at, v);
    return resealed(b);
  };
  auto withByte = [&](const Bytes& from, size_t at, uint8_t v) {
    Bytes b = from;
    b[at] = v;
    return resealed(b);
  };
  Gazet6Header h;
  ASSERT_TRUE(Gazet6Header::decodeFrom(ByteSpan(plain), &h));
  const size_t startOfSingle = inFile(f.single) + 1;  // its start field's byte count
  // The kind-4 detail: head, start field (6 bytes of 2001:db8:2::), a
  // length of 5 (one trailing one bit, the rest 2), the target.
  const size_t lengthOfRef = inFile(f.ref) + 1 + 7;
  const size_t refField = lengthOfRef + 2;
  struct Case {
    const char* name;
    Bytes file;
    LoadStatus expected;
  } cases[] = {
      {"plain", plain, LoadStatus::kLoaded},
      {"packed", packed, LoadStatus::kLoaded},
      {"shorter than the header", Bytes(plain.begin(), plain.begin() + kGazet6HeaderSize - 1), LoadStatus::kDamaged},
      {"a byte changed, seal kept", [&] { Bytes b = plain; b[60] ^= 1; return b; }(), LoadStatus::kDamaged},
      {"cut by a byte, seal kept", Bytes(plain.begin(), plain.end() - 1), LoadStatus::kDamaged},
      {"another version", withByte(plain, Gazet6Header::kVersionAt, 2), LoadStatus::kBadVersion},
      {"packed flag 2", withByte(plain, Gazet6Header::kPackedFlagAt, 2), LoadStatus::kDamaged},
      {"record area inside the header", withU32(Gazet6Header::kRecordAreaOffsetAt, 40), LoadStatus::kDamaged},
      {"span index moved", withU32(Gazet6Header::kSpanIndexOffsetAt, h.spanIndexOffset + 4), LoadStatus::kDamaged},
      {"one detail more", withU32(Gazet6Header::kDetailCountAt, h.detailCount + 1), LoadStatus::kDamaged},
      {"an entry past the area", withU32(h.spanIndexOffset + 4, h.spanIndexOffset), LoadStatus::kDamaged},
      {"spans out of order", [&] {
         Bytes b = plain;
         putU32(b.data() + h.spanIndexOffset, getU32(plain.data() + h.spanIndexOffset + 4));
         putU32(b.data() + h.spanIndexOffset + 4, getU32(plain.data() + h.spanIndexOffset));
         return resealed(b);
       }(), LoadStatus::kDamaged},
      {"a reference to itself", withU32(refField, f.ref), LoadStatus::kDamaged},
      {"a kind-4 target that inherits", withU32(refField, f.inheriting), LoadStatus::kDamaged},
      {"a start of 17 bytes", withByte(plain, startOfSingle, 17), LoadStatus::kDamaged},
      {"a length of 129 one bits", withByte(plain, lengthOfRef, 129), LoadStatus::kDamaged},
      {"a range past the top", withByte(plain, inFile(f.single), uint8_t(RecordHead{kInlineRef, 0, 7}.pack())),
       LoadStatus::kDamaged},
      {"a text without its end", [&] {
         Bytes b = plain;
         // The last text of the area is the detail's "DE": its NUL becomes a letter.
         b[h.spanIndexOffset - 5] = 'x';
         return resealed(b);
       }(), LoadStatus::kDamaged},
      {"packed stream cut", [&] {
         Bytes b(packed.begin(), packed.end() - 3);
         putU32(b.data() + Gazet6Header::kPackedLengthAt, getU32(b.data() + Gazet6Header::kPackedLengthAt) - 3);
         return resealed(b);
       }(), LoadStatus::kUnpackFailed},
      {"packed properties 225", withByte(packed, kGazet6HeaderSize, 225), LoadStatus::kBadProperties},
      {"packed length past the file", [&] {
         Bytes b = packed;
         putU32(b.data() + Gazet6Header::kPackedLengthAt, uint32_t(b.size()));
         return resealed(b);
       }(), LoadStatus::kDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(load(c.file), c.expected);
  }
}

// Boundary addresses of the fixture's ranges and a few besides.
std::vector<Address6> probes(const Bytes& plain) {
  std::vector<Address6> out{Address6{}, kTopAddress6, kMappedFirst};
  Gazet6View view;
  if (!openGazet6View(ByteSpan(plain), &view)) return out;
  for (uint32_t i = 0; i < view.spanCount() + view.detailCount(); ++i) {
    const uint32_t at = i < view.spanCount() ? view.span(i) : view.detail(i - view.spanCount());
    DecodedRecord6 r;
    if (!decodeRecord6(view.recordArea, at, &r)) continue;
    for (Address6 a : {r.start, r.end, predecessor(r.start), successor(r.end)}) out.push_back(a);
  }
  return out;
}

// What the loaded table answers against the reference over the plain image.
void expectReferenceAnswers(const Bytes& plain, const LoadedData6& data) {
  Gazet6View view;
  ASSERT_TRUE(openGazet6View(ByteSpan(plain), &view));
  for (Address6 a : probes(plain)) {
    std::pair<std::string, std::string> expected;
    ASSERT_TRUE(referenceTexts6(view, a, &expected));
    const Table6Answer got = table6Answer(data.table, a);
    EXPECT_EQ(got.country, expected.first);
    EXPECT_EQ(got.area, expected.second);
  }
}

TEST(Damaged6Image, EveryChangedByteAndCutIsRefusedOrAnsweredAsTheReference) {
  const Bytes plain = gazet6KindsFixture().builder.plain();
  for (size_t at = Gazet6Header::kSealedFrom; at < plain.size(); ++at) {
    for (uint8_t v : {uint8_t(plain[at] ^ 1), uint8_t(plain[at] ^ 0x80), uint8_t(0), uint8_t(0xFF)}) {
      SCOPED_TRACE(testing::Message() << "byte " << at << " = " << int(v));
      Bytes b = plain;
      b[at] = v;
      b = resealed(b);
      LoadedData6 data;
      if (loadGazet6DataFromBytes(ownedCopy(ByteSpan(b)), &data) == LoadStatus::kLoaded) {
        expectReferenceAnswers(b, data);
      }
    }
  }
  for (size_t size = 0; size < plain.size(); ++size) {
    EXPECT_NE(load(resealed(Bytes(plain.begin(), plain.begin() + long(size)))), LoadStatus::kLoaded) << size;
  }
}

// gazet.dat's loader (the classic exports', and gazet_open's before it
// knew gazet6.dat) refuses gazet6.dat as a version it does not know.
TEST(Damaged6Image, GazetDatLoaderRefusesGazet6AsAnotherVersion) {
  const Gazet6KindsFixture f = gazet6KindsFixture();
  for (const Bytes& file : {f.builder.plain(), f.builder.packed()}) {
    LoadedData data;
    EXPECT_EQ(loadGazetDataFromBytes(ownedCopy(ByteSpan(file)), &data), LoadStatus::kBadVersion);
  }
  // And gazet6.dat's loader takes no gazet.dat.
  GazetImageBuilder v4;
  v4.addSpan(0, 0xFFFFFFFF, "CN", "");
  EXPECT_EQ(load(v4.plain()), LoadStatus::kBadVersion);
}

}  // namespace
}  // namespace gazet
