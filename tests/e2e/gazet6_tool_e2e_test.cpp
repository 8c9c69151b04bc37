// gazet -6 as a user runs it: gazet6.dat (plain and packed) and the IPv6
// listing of a small ipdb file, each file's answers through the library's
// handle functions; inputs without IPv6 data refused before anything is
// written; and the real 2026 edition, every IPv6 range answering as the
// reader's IPv6 model says, one address at a time and in one batch.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "common/address6_text.h"
#include "common/console.h"
#include "library/include/rarudideza.h"
#include "tests/kit/e2e_helpers.h"
#include "tests/kit/ipdb_builder.h"
#include "tests/kit/missing_need.h"
#include "tests/kit/qqwry_builder.h"
#include "tests/kit/real_gazet.h"
#include "tests/kit/real_ipdb.h"
#include "tests/kit/run_process.h"
#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {

using P = IpdbBuilder;

const std::string kUnknown = "\xCE\xB4\xD6\xAA\xCA\xFD\xBE\xDD";  // GBK "未知数据"

constexpr Address6 kDoc{0x20010DB800000000ull, 0};
constexpr Address6 kAliyun{0x2400320000000000ull, 0};
constexpr Address6 kTopNet{0xFFFF000000000000ull, 0};

constexpr uint32_t kMobileRanges = 64;

// Three IPv6 places; with `mobile`, also kMobileRanges neighbouring /48s of
// two places in turn, enough records for packing to gain.
std::vector<uint8_t> smallIpdb(uint32_t ipVersion = 3, bool mobile = false) {
  P b;
  b.addRange4(0, 0xFFFFFEFF, P::place("中国", "", "", "", "", "电信"))
      .addRange4(0xFFFFFF00, 0xFFFFFFFF, P::place("纯真网络", "", "", "", "2026年09月16日IP数据"))
      .ipVersion(ipVersion);
  if (ipVersion & 2) {
    b.add6(kDoc, 32, P::place("中国", "北京", "", "", "", "联通"))
        .add6(kAliyun, 32, P::place("中国", "浙江", "杭州", "", "阿里云", ""))
        .add6(kTopNet, 16, P::place("纯真网络", "", "", "", "2026年09月16日IP数据"));
  }
  for (uint32_t i = 0; mobile && i < kMobileRanges; ++i) {
    b.add6(Address6{0x2409800000000000ull | uint64_t(i) << 16, 0}, 48,
           P::place("中国", i % 2 ? "江苏" : "浙江", "", "", "", "移动"));
  }
  return b.build();
}

struct OpenDb {
  gazet_db* db = nullptr;
  ~OpenDb() { gazet_close(db); }
};

std::string formatted(const uint8_t bytes[16]) {
  char out[kAddress6TextSize];
  formatAddress6(address6FromBytes(bytes), out);
  return out;
}

// "country|area|first|last" of a text's answer, or the status.
std::string answerOf(const gazet_db* db, const char* text) {
  gazet_answer6 a;
  const int status = gazet_lookup_text6(db, text, &a);
  if (status != GAZET_OK) return "status " + std::to_string(status);
  return std::string(a.country, a.country_length) + "|" + std::string(a.area, a.area_length) + "|" +
         formatted(a.first) + "|" + formatted(a.last);
}

// The address halfway from `first` to `last` (rounded down).
Address6 middleOf(Address6 first, Address6 last) {
  __extension__ typedef unsigned __int128 Wide;  // tests run on Linux x86-64 only
  auto wide = [](Address6 a) { return Wide(a.high) << 64 | a.low; };
  const Wide m = wide(first) + (wide(last) - wide(first)) / 2;
  return Address6{uint64_t(m >> 64), uint64_t(m)};
}

TEST(Gazet6ToolEndToEnd, WritesGazet6DatPlainAndPackedAndTheListing) {
  TempDir dir;
  writeFile(dir.file("in.ipdb"), smallIpdb());
  writeFile(dir.file("mobile.ipdb"), smallIpdb(3, true));
  const std::string input = std::to_string(readFileBytes(dir.file("mobile.ipdb")).size());
  const std::string summary = "ipdb: " + input + "字节  gazet6: [0-9]+字节  压缩率: [0-9.]+%\n";
  struct Case {
    std::vector<std::string> args;
    std::string written;
    std::string lines;  // between the count line and the timing line
    bool packed;
  } cases[] = {
      {{"-6"}, "gazet6.dat", summary, false},
      {{"-6", "-l", "-o", "v6.dat"}, "v6.dat",
       "正在LZMA压缩,请稍等...\n压缩成功, 压缩前:[0-9]+ 压缩后:[0-9]+\n" + summary, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    std::vector<std::string> args = {"-i", "mobile.ipdb"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProcessResult r = runGazet(args, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.out;
    // The count is of the IPv6 ranges.
    const std::string count = std::to_string(3 + kMobileRanges);
    EXPECT_TRUE(std::regex_match(r.out, std::regex("gazet 0.2.2c\n共有" + count + "条有效数据\n" + c.lines +
                                                   "转换消耗[0-9.]+秒\n")))
        << r.out;
    OpenDb open;
    ASSERT_EQ(gazet_open(dir.file(c.written).c_str(), &open.db), GAZET_OK);
    EXPECT_EQ(gazet_families(open.db), GAZET_FAMILY_IPV6);
    gazet_info info;
    ASSERT_EQ(gazet_get_info6(open.db, &info), GAZET_OK);
    EXPECT_EQ(info.packed != 0, c.packed);
    EXPECT_EQ(info.record_count, 3 + kMobileRanges);
    EXPECT_EQ(answerOf(open.db, "2409:8000:3f:ffff::"),
              gbk("中国–江苏|移动|") + "2409:8000:3f::|2409:8000:3f:ffff:ffff:ffff:ffff:ffff");
    EXPECT_EQ(answerOf(open.db, "2001:db8::1"),
              gbk("中国–北京|联通|") + "2001:db8::|2001:db8:ffff:ffff:ffff:ffff:ffff:ffff");
    EXPECT_EQ(answerOf(open.db, "2400:3200:ffff::"),
              gbk("中国–浙江–杭州|阿里云|") + "2400:3200::|2400:3200:ffff:ffff:ffff:ffff:ffff:ffff");
    EXPECT_EQ(answerOf(open.db, "2400:3201::"), kUnknown + "||2400:3201::|2409:7fff:ffff:ffff:ffff:ffff:ffff:ffff");
    EXPECT_EQ(answerOf(open.db, "ffff::1"), gbk("纯真网络|2026年09月16日IP数据|") + "ffff::|ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff");
  }
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"gazet6.dat", "in.ipdb", "mobile.ipdb", "v6.dat"}));

  // The listing: every range counted, those with a place listed.
  ProcessResult r = runGazet({"-i", "in.ipdb", "-t", "-6"}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_TRUE(std::regex_match(r.out, std::regex("gazet 0.2.2c\n共有3条有效数据\n转换消耗[0-9.]+秒\n"))) << r.out;
  EXPECT_EQ(readFile(dir.file("ipdata6.txt")),
            "6\r\n" "2001:db8::\t2001:db8:ffff:ffff:ffff:ffff:ffff:ffff\t" + gbk("中国–北京\t联通") + "\r\n" +
                "2400:3200::\t2400:3200:ffff:ffff:ffff:ffff:ffff:ffff\t" + gbk("中国–浙江–杭州\t阿里云") + "\r\n" +
                "ffff::\tffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff\t" + gbk("纯真网络\t2026年09月16日IP数据") + "\r\n");
}

// An input without IPv6 data is refused once read, before anything is
// written: the line, exit 1, no timing line. -6 beside -g or -m is refused
// before the input is even opened.
TEST(Gazet6ToolEndToEnd, RefusesInputsAndOptionsWithoutAnIpv6Form) {
  const std::vector<uint8_t> qqwry = QqwryBuilder()
                                         .add(0, 0x00FFFFFF, "IANA", "")
                                         .add(0x01000000, 0xFFFFFFFF, gbk("纯真网络"), gbk("2024年01月17日IP数据"))
                                         .build();
  struct Case {
    const char* name;
    std::vector<uint8_t> input;
    std::vector<std::string> args;
    std::string printed;
  } cases[] = {
      {"QQwry", qqwry, {"-6"}, "in中没有IPv6数据,未生成文件\n"},
      {"QQwry, the listing", qqwry, {"-6", "-t", "-o", "x.txt"}, "in中没有IPv6数据,未生成文件\n"},
      {"ipdb of IPv4 alone", smallIpdb(1), {"-6", "-l"}, "in中没有IPv6数据,未生成文件\n"},
      {"beside -g", {}, {"-6", "-g"}, "-6不能与-g同用: gbwry.dat格式只容纳IPv4数据\n"},
      {"beside -m", {}, {"-m", "-6"}, "-6不能与-m同用: 由ipdb输入生成的MaxMind DB文件本已含IPv6数据\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (!c.input.empty()) writeFile(dir.file("in"), c.input);
    std::vector<std::string> args = {"-i", "in"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProcessResult r = runGazet(args, dir.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "gazet 0.2.2c\n" + c.printed);
    EXPECT_EQ(dir.entries(), c.input.empty() ? std::vector<std::string>{} : std::vector<std::string>{"in"});
  }
}

// The real 2026 edition: gazet -6, plain and packed, and every IPv6 range's
// first, middle and last address answers the texts and bounds of the
// reader's IPv6 model (the unknown text for a range without a place).
// The IPv4-mapped range is IPv4 data, which a gazet6.dat does not hold.
TEST(Gazet6ToolEndToEnd, RealIpdb2026EveryRangeAnswersAsTheReadersModel) {
  const std::string ipdb = realIpdbPath();
  if (ipdb.empty()) { GAZET_MISSING_NEED("ipdb 2026-09-16: real database not fetched"); }
  Model model;
  Model6 model6;
  ASSERT_TRUE(readInputModels(ipdb, &model, &model6, nullptr));
  std::vector<uint8_t> addresses;
  std::vector<size_t> rangeOf;  // the record of each address
  for (size_t k = 0; k < model6.ranges.records.size(); ++k) {
    const RangeRecord6& r = model6.ranges.records[k];
    if (r.start == kMappedFirst) continue;
    const Address6 middle = middleOf(r.start, r.end);
    for (const Address6 a : {r.start, middle, r.end}) {
      uint8_t bytes[16];
      address6ToBytes(a, bytes);
      addresses.insert(addresses.end(), bytes, bytes + 16);
      rangeOf.push_back(k);
    }
  }
  const size_t count = rangeOf.size();
  ASSERT_GT(count, 3 * 400000u);

  TempDir dir;
  for (const bool packed : {false, true}) {
    SCOPED_TRACE(packed ? "packed" : "plain");
    const std::string out = dir.file(packed ? "packed6.dat" : "plain6.dat");
    std::vector<std::string> args = {gazetToolPath(), "-6", "-i", ipdb, "-o", out};
    if (packed) args.push_back("-l");
    ProcessResult w = runProcess(args, {"", kUtf8Console, ""});
    ASSERT_EQ(w.exitCode, 0) << w.out;
    EXPECT_NE(w.out.find("\n共有" + std::to_string(model6.ranges.validCount) + "条有效数据\n"), std::string::npos)
        << w.out;
    OpenDb open;
    ASSERT_EQ(gazet_open(out.c_str(), &open.db), GAZET_OK);
    std::vector<gazet_answer6> batch(count);
    ASSERT_EQ(gazet_lookup6_many(open.db, addresses.data(), count, batch.data()), GAZET_OK);
    size_t differences = 0;
    for (size_t i = 0; i < count && differences < 10; ++i) {
      const RangeRecord6& r = model6.ranges.records[rangeOf[i]];
      const std::string country = hasPlace(r) ? std::string(countryText(model6, r)) : kUnknown;
      const std::string area = hasPlace(r) ? std::string(areaText(model6, r)) : "";
      gazet_answer6 one;
      ASSERT_EQ(gazet_lookup6(open.db, &addresses[16 * i], &one), GAZET_OK);
      for (const gazet_answer6* a : {&one, &batch[i]}) {
        const bool same = std::string(a->country, a->country_length) == country &&
                          std::string(a->area, a->area_length) == area &&
                          address6FromBytes(a->first) == r.start && address6FromBytes(a->last) == r.end;
        if (same) continue;
        ++differences;
        char text[kAddress6TextSize];
        formatAddress6(address6FromBytes(&addresses[16 * i]), text);
        ADD_FAILURE() << text << (a == &one ? " (one)" : " (batch)") << ": "
                      << std::string(a->country, a->country_length) << "|" << std::string(a->area, a->area_length)
                      << " " << formatted(a->first) << " - " << formatted(a->last);
      }
    }
    EXPECT_EQ(differences, 0u);
  }
}

}  // namespace
}  // namespace gazet
