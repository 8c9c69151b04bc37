// The IPv6 handle functions of the built librarudideza.so: either file
// through gazet_open_bytes, the pair through gazet_combine, texts of every
// form, 16-byte addresses one by one and in batches, IPv4-mapped addresses
// from the IPv4 data, and the classic exports' refusal of gazet6.dat.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/address6_text.h"
#include "export/gazet6_writer.h"
#include "library/include/rarudideza.h"
#include "tests/kit/address.h"
#include "tests/kit/gazet6_image_builder.h"
#include "tests/kit/gazet_image_builder.h"
#include "tests/kit/model6_builder.h"
#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {

// The GBK text an answer carries as its country when both texts of the matching entry are empty.
// An entry with an empty country but a filled area keeps the empty country, as the "edition" entry
// of v6File shows.
const std::string kUnknown = "\xCE\xB4\xD6\xAA\xCA\xFD\xBE\xDD";

// Holds a handle for one scope. The pointer may be null at the end, after a failed open or after
// gazet_combine has taken the handle over, so the destructor relies on gazet_close accepting null.
struct OpenDb {
  gazet_db* db = nullptr;
  ~OpenDb() { gazet_close(db); }
};

Bytes v4File() {
  GazetImageBuilder b;
  b.addSpan(0, ip(9, 255, 255, 255), "low", "");
  b.addSpan(ip(10, 0, 0, 0), 0xFFFFFFFF, "top", "v4-area");
  b.addDetail(ip(10, 1, 2, 0), ip(10, 1, 2, 255), "ten", "v4-detail");
  return b.plain();
}

// Each entry names just the last address of its interval; the first is the one after the previous
// entry's last, so the entries must stay in ascending order. The "CN" entry, for example, starts
// at 2400:3200:: because the entry before it ends at 2400:31ff:ffff:ffff:ffff:ffff:ffff:ffff. The
// seven entries are the record count of 7 that the info checks expect.
Bytes v6File(bool packed = false) {
  Model6Builder b;
  b.add(a6(0x2001, 0xdb7, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff), "", "");
  b.add(a6(0x2001, 0xdb8, 0, 0, 0xffff, 0xffff, 0xffff, 0xffff), "doc", "first-64");
  // An interval of a single address: the entry before ends at 2001:db8::ffff:ffff:ffff:ffff, so
  // this one has 2001:db8:0:1:: as both its first and its last address. The next one begins at
  // 2001:db8:0:1::1.
  b.add(a6(0x2001, 0xdb8, 0, 1, 0, 0, 0, 0), "doc", "one-address");
  b.add(a6(0x2001, 0xdb8, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff), "doc", "");
  b.add(a6(0x2400, 0x31ff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff), "", "");
  b.add(a6(0x2400, 0x3200, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff), "CN", "isp");
  // The last entry has to reach the top address so that the whole space is covered. Its area is
  // also the edition text: ::1 falls into the first entry, which has no texts, so gazet_get_info6
  // goes on to the top address.
  b.add(kTopAddress6, "", "edition");
  Bytes image;
  Gazet6Outcome outcome;
  assembleGazet6Image(b.model(), packed, packBuildTime({2026, 9, 16, 12, 0, 0}), nullptr, &image, &outcome);
  return image;
}

int open(const Bytes& file, gazet_db** db) { return gazet_open_bytes(file.data(), file.size(), db); }

std::string textOf(const char* p, size_t n) { return std::string(p, n); }

// Turns the 16 bytes of a bound into text, so that a failed comparison prints readable addresses
// and the expected bounds can be written as short strings.
std::string formatted(const uint8_t bytes[16]) {
  char out[kAddress6TextSize];
  formatAddress6(address6FromBytes(bytes), out);
  return out;
}

// One text and what its lookup must give. With a status other than GAZET_OK the other fields are
// not looked at and stay empty.
struct Expected {
  std::string text;
  int status;
  std::string country, area, first, last;
};

void expectText6(const gazet_db* db, const Expected& e) {
  SCOPED_TRACE(e.text);
  gazet_answer6 a;
  // Filled with a pattern rather than zeros, so that a field the lookup forgot to set shows up as
  // a wrong value instead of passing for an empty one.
  std::memset(&a, 0x5A, sizeof a);
  ASSERT_EQ(gazet_lookup_text6(db, e.text.c_str(), &a), e.status);
  if (e.status != GAZET_OK) return;
  EXPECT_EQ(textOf(a.country, a.country_length), e.country);
  // The length does not count the terminator, but hosts may read the text as a C string, so the
  // byte just after it must be zero.
  EXPECT_EQ(a.country[a.country_length], '\0');
  EXPECT_EQ(textOf(a.area, a.area_length), e.area);
  EXPECT_EQ(formatted(a.first), e.first);
  EXPECT_EQ(formatted(a.last), e.last);
}

TEST(Handle6, OpensEitherFileAndSaysWhichFamily) {
  OpenDb v4, v6, packed;
  ASSERT_EQ(open(v4File(), &v4.db), GAZET_OK);
  ASSERT_EQ(open(v6File(), &v6.db), GAZET_OK);
  ASSERT_EQ(open(v6File(true), &packed.db), GAZET_OK);
  EXPECT_EQ(gazet_families(v4.db), GAZET_FAMILY_IPV4);
  EXPECT_EQ(gazet_families(v6.db), GAZET_FAMILY_IPV6);
  // A null handle has no families, which is a plain 0 and not an error code.
  EXPECT_EQ(gazet_families(nullptr), 0u);
  gazet_info info;
  ASSERT_EQ(gazet_get_info6(v6.db, &info), GAZET_OK);
  EXPECT_EQ(info.record_count, 7u);
  EXPECT_STREQ(info.built, "2026-09-16 12:00:00");
  EXPECT_EQ(info.packed, 0u);
  EXPECT_EQ(textOf(info.edition_area, info.edition_area_length), "edition");
  ASSERT_EQ(gazet_get_info6(packed.db, &info), GAZET_OK);
  EXPECT_EQ(info.packed, 1u);
  // gazet_get_info describes the only family there is.
  ASSERT_EQ(gazet_get_info(v6.db, &info), GAZET_OK);
  EXPECT_EQ(info.record_count, 7u);
  // The fallback goes one way: gazet_get_info turns to the IPv6 data when there is no IPv4 data,
  // while gazet_get_info6 refuses a handle without IPv6 data.
  EXPECT_EQ(gazet_get_info6(v4.db, &info), GAZET_NO_FAMILY);
  // The IPv4 functions on IPv6 data, and the other way round.
  gazet_answer a;
  uint32_t one = 1;
  EXPECT_EQ(gazet_lookup(v6.db, 1, &a), GAZET_NO_FAMILY);
  EXPECT_EQ(gazet_lookup_many(v6.db, &one, 1, &a), GAZET_NO_FAMILY);
  EXPECT_EQ(gazet_lookup_text(v6.db, "1.2.3.4", &a), GAZET_NO_FAMILY);
  gazet_answer6 a6answer;
  EXPECT_EQ(gazet_lookup_text6(v4.db, "2001:db8::1", &a6answer), GAZET_NO_FAMILY);
  // A dotted quad is a valid text here and is turned into a mapped address. That belongs to the
  // IPv4 family, so a handle with IPv6 data alone answers GAZET_NO_FAMILY and not
  // GAZET_BAD_ADDRESS.
  EXPECT_EQ(gazet_lookup_text6(v6.db, "1.2.3.4", &a6answer), GAZET_NO_FAMILY);
}

TEST(Handle6, PairAnswersBothFamiliesThroughOneCall) {
  OpenDb v4, v6, other, both;
  ASSERT_EQ(open(v4File(), &v4.db), GAZET_OK);
  ASSERT_EQ(open(v6File(), &v6.db), GAZET_OK);
  ASSERT_EQ(open(v6File(), &other.db), GAZET_OK);
  // A refused combine leaves its inputs untouched, which is why v6.db can be used again in the
  // calls that follow.
  EXPECT_EQ(gazet_combine(v6.db, other.db, &both.db), GAZET_SAME_FAMILY);
  EXPECT_EQ(both.db, nullptr);
  EXPECT_EQ(gazet_combine(v6.db, nullptr, &both.db), GAZET_BAD_ARGUMENT);
  // The IPv6 handle is passed first on purpose of order: gazet_combine sorts out by itself which
  // handle has which family.
  ASSERT_EQ(gazet_combine(v6.db, v4.db, &both.db), GAZET_OK);
  // gazet_combine has already destroyed both handles, so without this the two OpenDb destructors
  // would close them a second time. The handle in "other" was not joined and still closes on its
  // own.
  v4.db = v6.db = nullptr;  // they belong to the pair now
  EXPECT_EQ(gazet_families(both.db), GAZET_FAMILY_IPV4 | GAZET_FAMILY_IPV6);

  const Expected cases[] = {
      {"2001:db8::", GAZET_OK, "doc", "first-64", "2001:db8::", "2001:db8::ffff:ffff:ffff:ffff"},
      {"2001:DB8:0:0:FFFF:FFFF:FFFF:FFFF", GAZET_OK, "doc", "first-64", "2001:db8::", "2001:db8::ffff:ffff:ffff:ffff"},
      {"2001:db8:0:1::", GAZET_OK, "doc", "one-address", "2001:db8:0:1::", "2001:db8:0:1::"},
      {"2001:0db8:0000:0001:0000:0000:0000:0001", GAZET_OK, "doc", "", "2001:db8:0:1::1", "2001:db8:ffff:ffff:ffff:ffff:ffff:ffff"},
      {"2400:3200::1", GAZET_OK, "CN", "isp", "2400:3200::", "2400:3200:ffff:ffff:ffff:ffff:ffff:ffff"},
      {"::1", GAZET_OK, kUnknown, "", "::", "2001:db7:ffff:ffff:ffff:ffff:ffff:ffff"},
      {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", GAZET_OK, "", "edition", "2400:3201::", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
      {"::2001:1.2.3.4", GAZET_OK, kUnknown, "", "::", "2001:db7:ffff:ffff:ffff:ffff:ffff:ffff"},
      // IPv4, as a dotted quad or mapped, from the IPv4 data with mapped bounds.
      {"10.1.2.3", GAZET_OK, "ten", "v4-detail", "::ffff:10.1.2.0", "::ffff:10.1.2.255"},
      {"::ffff:10.1.2.3", GAZET_OK, "ten", "v4-detail", "::ffff:10.1.2.0", "::ffff:10.1.2.255"},
      {"::ffff:a01:203", GAZET_OK, "ten", "v4-detail", "::ffff:10.1.2.0", "::ffff:10.1.2.255"},
      {"0:0:0:0:0:ffff:1.2.3.4", GAZET_OK, "low", "", "::ffff:0.0.0.0", "::ffff:9.255.255.255"},
      {"::ffff:255.255.255.255", GAZET_OK, "top", "v4-area", "::ffff:10.1.3.0", "::ffff:255.255.255.255"},
      // Not an address.
      {"2001:db8::1%eth0", GAZET_BAD_ADDRESS, "", "", "", ""},
      {"[2001:db8::1]", GAZET_BAD_ADDRESS, "", "", "", ""},
      {"2001:db8::/32", GAZET_BAD_ADDRESS, "", "", "", ""},
      {" 2001:db8::1", GAZET_BAD_ADDRESS, "", "", "", ""},
      {"2001:db8:::1", GAZET_BAD_ADDRESS, "", "", "", ""},
      {"1.2.3", GAZET_BAD_ADDRESS, "", "", "", ""},
      {"", GAZET_BAD_ADDRESS, "", "", "", ""},
  };
  std::vector<uint8_t> batch;
  std::vector<gazet_answer6> singles;
  for (const Expected& e : cases) {
    expectText6(both.db, e);
    if (e.status != GAZET_OK) continue;
    gazet_answer6 a;
    ASSERT_EQ(gazet_lookup_text6(both.db, e.text.c_str(), &a), GAZET_OK);
    singles.push_back(a);
    Address6 parsed;
    uint32_t v4address = 0;
    if (!parseAddress6(e.text.data(), e.text.size(), &parsed)) {
      ASSERT_EQ(std::sscanf(e.text.c_str(), "%u", &v4address), 1);
      gazet_answer v4answer;
      ASSERT_EQ(gazet_lookup_text(both.db, e.text.c_str(), &v4answer), GAZET_OK);
      parsed = mappedAddress(v4answer.first);
    }
    uint8_t bytes[16];
    address6ToBytes(parsed, bytes);
    gazet_answer6 byBytes;
    ASSERT_EQ(gazet_lookup6(both.db, bytes, &byBytes), GAZET_OK);
    EXPECT_EQ(textOf(byBytes.country, byBytes.country_length), e.country) << e.text;
    batch.insert(batch.end(), bytes, bytes + 16);
  }
  // The batch answers as the single lookups, in any mix of families.
  std::vector<gazet_answer6> many(singles.size());
  // Thirteen cases are answered, eight plain IPv6 addresses and then five mapped ones, so this
  // batch uses both ways through gazet_lookup6_many and each answer must land at the index of its
  // address.
  ASSERT_EQ(gazet_lookup6_many(both.db, batch.data(), singles.size(), many.data()), GAZET_OK);
  for (size_t i = 0; i < singles.size(); ++i) {
    EXPECT_EQ(textOf(many[i].country, many[i].country_length), textOf(singles[i].country, singles[i].country_length));
    EXPECT_EQ(textOf(many[i].area, many[i].area_length), textOf(singles[i].area, singles[i].area_length));
    EXPECT_EQ(formatted(many[i].first), formatted(singles[i].first));
    EXPECT_EQ(formatted(many[i].last), formatted(singles[i].last));
  }
  // The IPv4 functions of the pair are those of its IPv4 data; a mapped text too.
  gazet_answer a;
  ASSERT_EQ(gazet_lookup_text(both.db, "::ffff:10.1.2.3", &a), GAZET_OK);
  EXPECT_EQ(textOf(a.country, a.country_length), "ten");
  // The IPv4 text function accepts IPv6 notation for mapped addresses alone. The pair does hold
  // data for this address, but a gazet_answer has no room for its bounds.
  EXPECT_EQ(gazet_lookup_text(both.db, "2001:db8::1", &a), GAZET_BAD_ADDRESS);
  gazet_info info;
  ASSERT_EQ(gazet_get_info(both.db, &info), GAZET_OK);
  // For a pair gazet_get_info describes the IPv4 data, whose edition area is the one at
  // 255.255.255.255.
  EXPECT_EQ(textOf(info.edition_area, info.edition_area_length), "v4-area");
}

TEST(Handle6, BatchOfOneFamilyOnlyRefusesTheOther) {
  OpenDb v6;
  ASSERT_EQ(open(v6File(), &v6.db), GAZET_OK);
  uint8_t addresses[32];
  address6ToBytes(a6(0x2400, 0x3200), addresses);
  address6ToBytes(mappedAddress(ip(1, 2, 3, 4)), addresses + 16);
  gazet_answer6 answers[2];
  // Cleared first so that the null check after the refused batch can tell whether anything was
  // written.
  std::memset(answers, 0, sizeof answers);
  // The first address could be answered, but the second is mapped and the handle has no IPv4 data.
  // The families of the whole batch are checked before the first answer is filled in, so the call
  // refuses it as a whole.
  EXPECT_EQ(gazet_lookup6_many(v6.db, addresses, 2, answers), GAZET_NO_FAMILY);
  EXPECT_EQ(answers[0].country, nullptr);  // nothing filled
  ASSERT_EQ(gazet_lookup6_many(v6.db, addresses, 1, answers), GAZET_OK);
  EXPECT_EQ(textOf(answers[0].country, answers[0].country_length), "CN");
  // With a count of 0 the arrays may be null; with a count of 1 a null address array is a bad
  // argument.
  EXPECT_EQ(gazet_lookup6_many(v6.db, nullptr, 0, nullptr), GAZET_OK);
  EXPECT_EQ(gazet_lookup6_many(v6.db, nullptr, 1, answers), GAZET_BAD_ARGUMENT);
  EXPECT_EQ(gazet_lookup6(nullptr, addresses, answers), GAZET_BAD_ARGUMENT);
  EXPECT_STREQ(gazet_status_text(GAZET_NO_FAMILY), "没有该地址族的数据");
  EXPECT_STREQ(gazet_status_text(GAZET_SAME_FAMILY), "两个句柄含有同一地址族的数据");
}

TEST(Handle6, ClassicExportsRefuseGazet6AsAnotherVersion) {
  TempDir dir;
  const std::string path = dir.file("gazet6.dat");
  writeFile(path, v6File());
  EXPECT_FALSE(ReloadFrom(path.c_str()));
  EXPECT_EQ(IPCount(), 0u);
  // With no database loaded the classic lookup still returns a result, and its country field
  // carries a message instead of a place.
  EXPECT_EQ(std::string(GetAddressInt(1)->country), "\xCE\xB4\xC4\xDC\xD7\xB0\xD4\xD8gazet.dat");
  OpenDb opened;
  // The same file opens through the handle function, which shows that the refusal above comes from
  // the classic exports and not from a damaged file.
  EXPECT_EQ(gazet_open(path.c_str(), &opened.db), GAZET_OK);
  EXPECT_EQ(gazet_families(opened.db), GAZET_FAMILY_IPV6);
}

}  // namespace
}  // namespace gazet
