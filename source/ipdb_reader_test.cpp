// The ipdb reader through readSource: what the trie's leaves and data
// become in the models, and which headers it refuses. The damaged files
// are the e2e test's table (tests/e2e/ipdb_e2e_test.cpp).
#include "source/ipdb_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/console.h"
#include "tests/kit/ipdb_builder.h"
#include "tests/kit/qqwry_builder.h"

namespace gazet {
namespace {

using P = IpdbBuilder;

// Makes the GBK bytes a test expects from a UTF-8 literal. A failed conversion is reported but
// does not end the test, so the caller goes on with whatever `out` holds.
std::string gbk(const std::string& utf8) {
  std::string out;
  EXPECT_TRUE(utf8ToGbk(utf8, &out)) << utf8;
  return out;
}

// What one read returns: `model6` and `details` stay empty unless the read was asked for
// everything.
struct Read {
  SourceOutcome outcome;
  Model model;
  Model6 model6;
  PlaceDetails details;
};

// Puts the bytes through readSource, as a real input goes, so the format is found from the
// contents. The outcome is returned unchecked: tests of refusals need it too, and the others must
// assert it before they look at the model.
Read readBytes(const std::vector<uint8_t>& bytes, bool everything = false,
               std::string_view discard = {}) {
  Read r;
  SourceImage image = sourceImageOf(bytes);
  SourceRequest request{discard};
  // The request holds plain pointers into `r`, which is why it is built here and does not outlive
  // the call.
  if (everything) {
    request.model6 = &r.model6;
    request.details = &r.details;
  }
  r.outcome = readSource(image, "in.ipdb", request, &r.model);
  return r;
}

struct Range {
  uint32_t start, end;
  std::string country, area;  // UTF-8
};

// Flattens the IPv4 model into comparable rows, in record order. Gap records are kept, as rows
// with two empty texts, so an expected list has to name them as well.
std::vector<Range> rangesOf(const Model& m) {
  std::vector<Range> out;
  for (const RangeRecord& r : m.ranges.records) {
    std::string country, area;
    // The model's texts are GBK; they are turned back so that the expected values can be plain
    // UTF-8 literals.
    EXPECT_TRUE(gbkToUtf8(countryText(m, r), &country));
    EXPECT_TRUE(gbkToUtf8(areaText(m, r), &area));
    out.push_back({r.start, r.end, country, area});
  }
  return out;
}

bool operator==(const Range& a, const Range& b) {
  return a.start == b.start && a.end == b.end && a.country == b.country && a.area == b.area;
}
// gtest prints a failed comparison through this, instead of dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const Range& r) {
  return os << r.start << "-" << r.end << " [" << r.country << "|" << r.area << "]";
}

// The first text joins the country, region, city and district names that are not empty; the second
// is the ISP, or the owner when there is no ISP. Equal neighbours are not folded: 北京 appears twice
// in the first case.
TEST(IpdbReader, FieldsBecomeTheTwoTexts) {
  struct Case {
    const char* name;
    P::Parts datum;
    std::string country, area;
  } cases[] = {
      {"all four place names, the ISP",
       P::place("中国", "北京", "北京", "海淀", "owner.cn", "联通"), "中国–北京–北京–海淀", "联通"},
      {"empty names are left out", P::place("中国", "", "杭州", "", "", "电信"), "中国–杭州",
       "电信"},
      {"no ISP: the owner", P::place("美国", "", "", "", "谷歌", ""), "美国", "谷歌"},
      {"no country name: the region begins", P::place("", "台湾", "台北"), "台湾–台北", ""},
      {"nothing: the empty place", P::place(""), "", ""},
  };
  for (const Case& c : cases) {
    // The neighbour "X" shares its texts with no case, so the two ranges cannot merge and the
    // first must end at 255, even for the empty place.
    Read r = readBytes(P().addRange4(0, 255, c.datum).addRange4(256, 511, P::place("X")).build());
    ASSERT_TRUE(r.outcome.ok()) << c.name << ": " << r.outcome.detail;
    EXPECT_EQ(r.outcome.format, SourceFormat::kIpdb);
    ASSERT_GE(r.model.ranges.records.size(), 1u) << c.name;
    EXPECT_EQ(rangesOf(r.model)[0], (Range{0, 255, c.country, c.area})) << c.name;
    // Only the last case leaves both texts empty, so only there must the record be marked empty;
    // an area or a country alone is enough to make it a real one.
    EXPECT_EQ(r.model.ranges.records[0].isEmpty, c.country.empty() && c.area.empty()) << c.name;
  }
}

// A language's offset is the index of its first field within the datum. Each place here takes
// eight fields, so the second language of a datum begins at 8.
TEST(IpdbReader, ReadsCnElseTheLanguageOfTheLowestOffset) {
  const P::Parts en = P::place("China", "", "", "", "", "Unicom");
  const P::Parts cn = P::place("中国", "", "", "", "", "联通");
  const P::Parts de = P::place("Deutschland");
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, uint32_t>> languages;
    P::Parts datum;  // every language's fields, one after another
    std::string country;
  } cases[] = {
      {"CN after EN", {{"EN", 0}, {"CN", 8}}, P::Parts(), "中国"},
      {"no CN: the lowest offset", {{"EN", 8}, {"DE", 0}}, P::Parts(), "Deutschland"},
      // Past the tabs that one pass over a datum keeps.
      {"CN behind 64 parts", {{"EN", 0}, {"CN", 64}}, P::Parts(64, "x"), "中国"},
  };
  cases[0].datum = en;
  cases[0].datum.insert(cases[0].datum.end(), cn.begin(), cn.end());
  // DE's fields come first in the datum although EN is listed first in the header: the offset
  // decides, not the order of the list.
  cases[1].datum = de;
  cases[1].datum.insert(cases[1].datum.end(), en.begin(), en.end());
  // The datum already holds 64 fillers, at indexes 0 to 63, so 中国 lands on index 64, the offset
  // given for CN.
  cases[2].datum.insert(cases[2].datum.end(), cn.begin(), cn.end());
  for (const Case& c : cases) {
    Read r = readBytes(P().languages(c.languages).addRange4(0, 0xFFFFFFFF, c.datum).build());
    ASSERT_TRUE(r.outcome.ok()) << c.name << ": " << r.outcome.detail;
    EXPECT_EQ(rangesOf(r.model)[0].country, c.country) << c.name;
    // The German place has no ISP while the English one behind it has "Unicom": the empty area
    // shows that a missing field is not filled from another language.
    EXPECT_EQ(rangesOf(r.model)[0].area, c.country == "中国" ? "联通" : "") << c.name;
  }
}

// The walk is the QQwry walk's: a run of leaves of one datum is one range;
// neighbouring runs of the same texts merge and count once; a hole between
// ranges is a gap record; a first range above 1 has a gap from 1.
TEST(IpdbReader, RunsOfLeavesAreRangesOfTheSameWalk) {
  // The first two data differ only in the country code "XX", which is in neither text. They are
  // therefore two runs of leaves but one range, 5-299.
  Read r = readBytes(P().addRange4(5, 99, P::place("A", "", "", "", "", "a"))
                         .addRange4(100, 299, P::place("A", "", "", "", "", "a", "XX"))
                         .addRange4(512, 0xFFFFFFFF, P::place("B"))
                         .build());
  ASSERT_TRUE(r.outcome.ok()) << r.outcome.detail;
  EXPECT_EQ(
      rangesOf(r.model),
      (std::vector<Range>{
          {1, 4, "", ""}, {5, 299, "A", "a"}, {300, 511, "", ""}, {512, 0xFFFFFFFF, "B", ""}}));
  EXPECT_EQ(r.outcome.validCount, 2u);  // three runs, one merged
}

// Feeds one table to both builders and expects equal models, down to the ids. The table leaves
// 0x01000101-0x010001FF uncovered, so the gap records are compared as well.
TEST(IpdbReader, TheSameRangesAndTextsMakeTheQqwryModel) {
  const std::vector<Range> table = {
      {0, 0, "", ""},
      {1, 0x00FFFFFF, "IANA", "保留地址"},
      {0x01000000, 0x010000FF, "澳大利亚", " CZ88.NET "},
      {0x01000100, 0x01000100, "澳大利亚", "CZ88.NET"},
      {0x01000200, 0x0100FFFF, "中国–福建", ""},
      {0x01010000, 0xFFFFFFFF, "纯真网络", "2026年09月16日IP数据"},
  };
  P ipdb;
  QqwryBuilder qqwry;
  for (const Range& e : table) {
    // The area goes in as the owner, which becomes the second text because no ISP is given.
    ipdb.addRange4(e.start, e.end, P::place(e.country, "", "", "", e.area));
    qqwry.add(e.start, e.end, gbk(e.country), gbk(e.area));
  }
  for (std::string_view discard : {std::string_view(), std::string_view("CZ88.NET")}) {
    Read fromIpdb = readBytes(ipdb.build(), false, discard);
    Read fromQqwry;
    SourceImage image = sourceImageOf(qqwry.build());
    fromQqwry.outcome = readSource(image, "in.dat", SourceRequest{discard}, &fromQqwry.model);
    ASSERT_TRUE(fromIpdb.outcome.ok() && fromQqwry.outcome.ok()) << fromIpdb.outcome.detail;
    EXPECT_EQ(fromIpdb.outcome.validCount, fromQqwry.outcome.validCount);
    // Only whether anything matched is compared, not the number of matches, which the two readers
    // need not share.
    EXPECT_EQ(fromIpdb.outcome.discardMatches != 0, fromQqwry.outcome.discardMatches != 0);
    EXPECT_EQ(rangesOf(fromIpdb.model), rangesOf(fromQqwry.model));
    // Ids in first-seen order, so the writers make the same bytes.
    ASSERT_EQ(fromIpdb.model.texts.entries.size(), fromQqwry.model.texts.entries.size());
    for (size_t i = 0; i < fromIpdb.model.texts.entries.size(); ++i) {
      EXPECT_EQ(fromIpdb.model.texts.entries[i].text, fromQqwry.model.texts.entries[i].text) << i;
    }
    ASSERT_EQ(fromIpdb.model.ranges.records.size(), fromQqwry.model.ranges.records.size());
    // Equal location ids, on top of equal text ids, mean that both walks met the places in the
    // same order.
    for (size_t i = 0; i < fromIpdb.model.ranges.records.size(); ++i) {
      EXPECT_EQ(fromIpdb.model.ranges.records[i].locationId,
                fromQqwry.model.ranges.records[i].locationId);
    }
  }
}

TEST(IpdbReader, CharactersGbkLacksBecomeQuestionMarksAndAreCounted) {
  // The ç takes two bytes in UTF-8 and the ISP's character three, yet each becomes a single
  // question mark: characters are counted, not bytes. That makes 2 for the datum, and not 4 for
  // its two ranges.
  Read r = readBytes(P().addRange4(0, 9, P::place("França", "", "", "", "", "\xE3\x83\xBB"))
                         .addRange4(10, 19, P::place("França", "", "", "", "", "\xE3\x83\xBB"))
                         .build());
  ASSERT_TRUE(r.outcome.ok()) << r.outcome.detail;
  EXPECT_EQ(rangesOf(r.model)[0], (Range{0, 19, "Fran?a", "?"}));
  EXPECT_EQ(r.outcome.replacedCharacters, 2u);  // one datum, converted once
}

// An IPv4 subtree that is one leaf, reached above its 96th bit: every IPv4
// address has that datum, and the IPv6 walk leaves ::ffff:0:0/96 out of it.
TEST(IpdbReader, ALeafAboveTheIpv4SubtreeHoldsAllOfIt) {
  // The /64 at zero covers every address whose high half is 0, ::ffff:0:0/96 among them, so the
  // way down to the IPv4 subtree ends in a leaf at depth 64.
  Read r = readBytes(P().add6(Address6{0, 0}, 64, P::place("low")).build(), true);
  ASSERT_TRUE(r.outcome.ok()) << r.outcome.detail;
  EXPECT_EQ(rangesOf(r.model), (std::vector<Range>{{0, 0xFFFFFFFF, "low", ""}}));
  std::vector<std::pair<Address6, Address6>> bounds;
  for (const RangeRecord6& e : r.model6.ranges.records) bounds.emplace_back(e.start, e.end);
  // The /64 is cut in two around the IPv4 block, and the block keeps a record of its own, so the
  // records still cover the space without a hole. The last one is the gap from high half 1 to the
  // top.
  const std::vector<std::pair<Address6, Address6>> want = {
      {Address6{0, 0}, predecessor(kMappedFirst)},
      {kMappedFirst, kMappedLast},
      {successor(kMappedLast), Address6{0, UINT64_MAX}},
      {Address6{1, 0}, kTopAddress6},
  };
  EXPECT_EQ(bounds, want);
  ASSERT_EQ(r.model6.ranges.records.size(), 4u);
  EXPECT_TRUE(r.model6.ranges.records[1].isEmpty);  // answered by the IPv4 model
  EXPECT_FALSE(r.model6.ranges.records[2].isEmpty);
}

TEST(IpdbReader, Ipv6RangesAndDetailsOnRequest) {
  const Address6 net{0x2001020000000000ull, 0};
  const std::vector<uint8_t> bytes =
      P().addRange4(0, 0xFFFFFF, P::place("中国", "广东", "", "", "", "电信", "CN", "AS"))
          .addRange4(0x1000000, 0xFFFFFFFF, P::place("美国", "", "", "", "", "", "US", "NA"))
          .add6(net, 32, P::place("中国", "广东", "", "", "", "电信", "CN", "AS"))
          .build();
  // The same bytes are read twice, without and with the optional outputs, to show that the IPv6
  // model is filled only on request.
  Read plain = readBytes(bytes);
  ASSERT_TRUE(plain.outcome.ok());
  EXPECT_TRUE(plain.model6.ranges.records.empty());  // not asked for: not walked
  Read r = readBytes(bytes, true);
  ASSERT_TRUE(r.outcome.ok()) << r.outcome.detail;
  // IPv6: a gap, the /32, a gap to the top; its texts made as for IPv4.
  const auto& v6 = r.model6.ranges.records;
  // The IPv4 block lies below `net` with no IPv6 datum beside it, so it adds no record: it is part
  // of the leading gap.
  ASSERT_EQ(v6.size(), 3u);
  EXPECT_EQ(v6[1].start, net);
  // A /32 leaves 32 bits of the high half free, hence the eight F digits there, and the whole low
  // half.
  EXPECT_EQ(v6[1].end, (Address6{0x20010200FFFFFFFFull, UINT64_MAX}));
  EXPECT_EQ(countryText(r.model6, v6[1]), gbk("中国–广东"));
  EXPECT_EQ(areaText(r.model6, v6[1]), gbk("电信"));
  EXPECT_EQ(r.model6.ranges.validCount, 1u);
  // The details: each place once, its fields as the file has them.
  ASSERT_EQ(r.details.places.size(), 2u);
  // Details are read in two steps: a range's placeId picks the place, and each of its fields is an
  // id into the details' own texts. Those are compared without gbk(), unlike the model's texts
  // above.
  const PlaceFields& cn = r.details.places[r.details.ranges4.at(0).placeId];
  EXPECT_EQ(r.details.texts.entries[cn[kCountryCode]].text, "CN");
  EXPECT_EQ(r.details.texts.entries[cn[kRegionName]].text, "广东");
  EXPECT_EQ(r.details.texts.entries[cn[kContinentCode]].text, "AS");
  ASSERT_EQ(r.details.ranges4.size(), 2u);
  EXPECT_EQ(r.details.ranges4[1].start, 0x1000000u);
  // The locationId ties a details range to the model's location. Index 1 fits both lists only
  // because this IPv4 table has no gaps.
  EXPECT_EQ(r.details.ranges4[1].locationId, r.model.ranges.records[1].locationId);
  ASSERT_EQ(r.details.ranges6.size(), 1u);
  EXPECT_EQ(r.details.ranges6[0].placeId, r.details.ranges4[0].placeId);
  // The details list no gaps, so their first IPv6 range pairs with the model's second record.
  EXPECT_EQ(r.details.ranges6[0].locationId, v6[1].locationId);
}

TEST(IpdbReader, RefusesWhatItCannotConvert) {
  // Lies outside ::ffff:0:0/96, so a file with this range alone has no datum for any IPv4 address.
  // The last two cases differ in whether the header already says so.
  const Address6 kDocumentation{0x20010DB800000000ull, 0};
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    SourceStatus status;
  } cases[] = {
      {"no country_name field",
       P().fields({"region_name", "city_name"}).addRange4(0, 255, {"a", "b"}).build(),
       SourceStatus::kNoCountryField},
      {"an IPv6-only file", P().ipVersion(2).add6(kDocumentation, 32, P::place("x")).build(),
       SourceStatus::kNoIpv4},
      {"no IPv4 datum", P().add6(kDocumentation, 32, P::place("x")).build(), SourceStatus::kNoIpv4},
  };
  for (const Case& c : cases) {
    Read r = readBytes(c.bytes);
    EXPECT_EQ(r.outcome.status, c.status) << c.name << ": " << r.outcome.detail;
    // The path must be filled in on a refusal too, as the caller passed it.
    EXPECT_EQ(r.outcome.path, "in.ipdb") << c.name;
  }
}

TEST(IpdbReader, TheFormatIsTheContents) {
  const std::vector<uint8_t> ipdb = P().addRange4(0, 255, P::place("a")).build();
  EXPECT_EQ(sourceFormatOf(ipdb), SourceFormat::kIpdb);
  EXPECT_EQ(sourceFormatOf(QqwryBuilder().add(0, 9, "a", "").add(10, 19, "b", "").build()),
            SourceFormat::kQqwry);
  // A QQwry file whose fifth byte, the low byte of its last index offset,
  // happens to be '{' stays QQwry.
  const auto qqwryAfter = [](size_t padding) {
    // Padding put before the records pushes the index back, and with it the offset stored at byte
    // 4, by one for each byte.
    QqwryBuilder b;
    b.putBytes(std::string(padding, 'x'));
    return b.add(0, 9, "a", "").add(10, 19, "b", "").build();
  };
  const uint32_t last = getU32(qqwryAfter(0).data() + 4);
  // Chooses the padding that makes the offset's low byte 0x7B, which is '{'. If the low byte is
  // 0x80, 123 + 256 - 128 gives 251, and 128 + 251 = 379 = 256 + 123. Adding 256 keeps the
  // unsigned subtraction from wrapping.
  const std::vector<uint8_t> braced = qqwryAfter((0x7B + 256 - last % 256) % 256);
  // Guards the set-up: without the brace in place the check below would pass and prove nothing.
  ASSERT_EQ(braced[4], '{');
  EXPECT_EQ(sourceFormatOf(braced), SourceFormat::kQqwry);
}

}  // namespace
}  // namespace gazet
