// The tool on ipdb input: every output of a small ipdb file is the output of
// the QQwry file with the same ranges and texts, byte for byte; damaged
// ipdb files are refused with the damaged-input message; and the real 2026
// edition converts, and verifies range by range.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "common/console.h"
#include "gazetfmt/gazet_format.h"
#include "source/source_reader.h"
#include "tests/kit/e2e_helpers.h"
#include "tests/kit/ipdb_builder.h"
#include "tests/kit/ipdb_to_qqwry.h"
#include "tests/kit/missing_need.h"
#include "tests/kit/qqwry_builder.h"
#include "tests/kit/real_ipdb.h"
#include "tests/kit/run_process.h"
#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {

using P = IpdbBuilder;
using Bytes8 = std::vector<uint8_t>;

const std::string kBanner = "gazet 0.2.2c\n";

// The console lines with what depends on the input file rather than on its
// ranges: the timing line, and the input's name and size in the summary.
std::string comparable(const std::string& out) {
  std::string s = std::regex_replace(out, std::regex("转换消耗[0-9.]+秒\n"), "TIMING\n");
  return std::regex_replace(
      s, std::regex("(qqwry|ipdb): [0-9]+字节  (gazet|gbwry): ([0-9]+)字节  压缩率: [0-9.e+]+%"),
      "SUMMARY $2 $3");
}

// A gazet.dat's bytes without the two header fields that change with the
// minute of the run (its seal and build time).
Bytes8 timeless(Bytes8 file) {
  if (file.size() < kGazetHeaderSize) return file;
  for (size_t at : {GazetHeader::kChecksumAt, GazetHeader::kBuildTimeAt}) putU32(&file[at], 0);
  return file;
}

struct Place {
  uint32_t start, end;
  P::Parts fields;  // UTF-8, as the ipdb holds them
};

// A hole (a gap record), neighbours that merge (the same texts from two
// data), texts with spaces to trim, a discard text, names joined by the en
// dash, an owner standing in for an empty ISP, and the top address.
const std::vector<Place> kPlaces = {
    {0, 0, P::place("")},
    {1, 0x00FFFFFF, P::place("IANA", "", "", "", "", "保留地址")},
    {0x01000000, 0x010000FF, P::place("澳大利亚", "", "", "", "", " CZ88.NET ", "AU")},
    {0x01000100, 0x010001FF, P::place("澳大利亚", "", "", "", "", "CZ88.NET", "AU", "OC")},
    {0x01000400, 0x010007FF, P::place("中国", "福建", "福州", "", "", "电信")},
    {0x01000800, 0x0100FFFF, P::place("中国", "福建", "", "", "fj.cn", "")},
    {0x01010000, 0xCA5FFFFF, P::place("美国", "加利福尼亚州", "圣克拉拉", "山景城", "", "谷歌")},
    {0xCA600000, 0xFFFFFEFF, P::place("中国", "北京", "北京", "", "", "联通")},
    {0xFFFFFF00, 0xFFFFFFFF, P::place("纯真网络", "", "", "", "2026年09月16日IP数据")},
};

std::string countryOf(const P::Parts& f) {
  std::string joined;
  for (size_t i = 0; i < 4; ++i) {
    if (f[i].empty()) continue;
    if (!joined.empty()) joined += "–";
    joined += f[i];
  }
  return joined;
}

TEST(IpdbEndToEnd, EveryOutputIsTheQqwryFixturesWithTheSameRangesAndTexts) {
  P ipdb;
  QqwryBuilder qqwry;
  for (const Place& p : kPlaces) {
    ipdb.addRange4(p.start, p.end, p.fields);
    qqwry.add(p.start, p.end, gbk(countryOf(p.fields)),
              gbk(p.fields[5].empty() ? p.fields[4] : p.fields[5]));
  }
  TempDir dir;
  writeFile(dir.file("in.ipdb"), ipdb.build());
  writeFile(dir.file("in.dat"), qqwry.build());
  struct Mode {
    const char* name;
    std::vector<std::string> options;
    std::string output;
  } modes[] = {
      {"plain", {}, "gazet.dat"},
      {"packed", {"-l"}, "gazet.dat"},
      {"gbwry.dat", {"-g"}, "gbwry.dat"},
      {"listing", {"-t"}, "ipdata.txt"},
      {"listing with a discard text", {"-t", "-d", "CZ88.NET"}, "ipdata.txt"},
      {"a discard text that matches nothing", {"-d", " CZ88.NET"}, "gazet.dat"},
  };
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.name);
    std::string outputs[2], printed[2];
    const char* inputs[] = {"in.ipdb", "in.dat"};
    for (int k = 0; k < 2; ++k) {
      std::vector<std::string> args = {"-i", inputs[k], "-o",
                                       std::string(inputs[k]) + "." + m.output};
      args.insert(args.end(), m.options.begin(), m.options.end());
      ProcessResult r = runGazet(args, dir.path());
      ASSERT_EQ(r.exitCode, 0) << r.out;
      printed[k] = comparable(r.out);
      Bytes8 bytes = readFileBytes(dir.file(args[3]));
      if (m.output == "gazet.dat") bytes = timeless(bytes);
      outputs[k].assign(bytes.begin(), bytes.end());
    }
    EXPECT_EQ(printed[0], printed[1]);
    EXPECT_GT(outputs[0].size(), 20u);
    EXPECT_TRUE(outputs[0] == outputs[1]);
  }
}

// The node at the end of `bits` taken from the root, or the child value
// the path ends at.
uint32_t childAfter(const Bytes8& file, const std::vector<unsigned>& bits) {
  const IpdbLayout l = ipdbLayoutOf(file);
  uint32_t child = 0;
  for (unsigned bit : bits) {
    if (child >= l.nodeCount) break;
    child = getBigU32(&file[l.trieOffset + child * 8 + bit * 4]);
  }
  return child;
}

std::vector<unsigned> ipv4Path(uint32_t address, unsigned length) {
  std::vector<unsigned> bits(80, 0);
  bits.insert(bits.end(), 16, 1);
  for (unsigned d = 0; d < length; ++d) bits.push_back((address >> (31 - d)) & 1);
  return bits;
}

struct Damage {
  const char* name;
  const char* detail;  // the reader's, for the check that catches it
  std::function<Bytes8(Bytes8)> apply;
};

// What each bound of the format catches, applied to a sound file.
std::vector<Damage> damages() {
  const auto header = [](std::function<std::string(std::string)> edit) {
    return [edit](Bytes8 f) { return withIpdbHeader(f, edit(ipdbLayoutOf(f).header)); };
  };
  const auto replaced = [header](std::string from, std::string to) {
    return header(
        [from, to](std::string h) { return std::regex_replace(h, std::regex(from), to); });
  };
  const auto setChild = [](std::vector<unsigned> path, unsigned bit,
                           std::function<uint32_t(const Bytes8&)> value) {
    return [=](Bytes8 f) {
      const IpdbLayout l = ipdbLayoutOf(f);
      const uint32_t node = childAfter(f, path);
      putBigU32(&f[l.trieOffset + node * 8 + bit * 4], value(f));
      return f;
    };
  };
  // The datum of 1.0.0.0/24, the first of the data.
  const auto firstDatum = [](Bytes8& f) { return ipdbLayoutOf(f).dataOffset + 8; };
  const char* kLength = "a header length past the file";
  const char* kFewer = "a datum with fewer fields than the header names";
  const char* kText = "a datum that is not UTF-8 text";
  const char* kOutside = "a datum outside the file";
  return {
      {"a header length past the file", kLength,
       [](Bytes8 f) {
         putBigU32(&f[0], uint32_t(f.size()));
         return f;
       }},
      {"a header length of 2^32 - 1", kLength,
       [](Bytes8 f) {
         putBigU32(&f[0], 0xFFFFFFFF);
         return f;
       }},
      {"cut inside the header", kLength,
       [](Bytes8 f) {
         f.resize(20);
         return f;
       }},
      {"a header that is no JSON", "a header that is no JSON object", replaced("\\}$", ",}")},
      // Not even the beginning of an ipdb file: a damaged QQwry file.
      {"a header that is no object", "header", header([](std::string h) { return "[" + h + "]"; })},
      {"no node_count", "node_count missing or malformed", replaced("\"node_count\":[0-9]+,", "")},
      {"node_count a text", "node_count missing or malformed",
       replaced("\"node_count\":([0-9]+)", "\"node_count\":\"$1\"")},
      {"no total_size", "total_size missing or malformed", replaced(",\"total_size\":[0-9]+", "")},
      {"no fields", "fields missing or malformed", replaced("\"fields\":\\[[^\\]]*\\],", "")},
      {"fields of numbers", "fields missing or malformed",
       replaced("\"fields\":\\[[^\\]]*\\]", "\"fields\":[1,2]")},
      {"no languages", "languages missing or malformed",
       replaced("\"languages\":\\{[^}]*\\},", "")},
      {"a language at a negative offset", "languages missing or malformed",
       replaced("\"CN\":0", "\"CN\":-1")},
      {"no ip_version", "ip_version missing or malformed", replaced("\"ip_version\":3,", "")},
      {"ip_version 4", "ip_version missing or malformed",
       replaced("\"ip_version\":3", "\"ip_version\":4")},
      {"no build", "build missing or malformed", replaced("\"build\":[0-9]+,", "")},
      {"total_size one byte more", "total_size disagrees with the file",
       [](Bytes8 f) {
         f.pop_back();
         return f;
       }},
      {"total_size one byte less", "total_size disagrees with the file",
       [](Bytes8 f) {
         f.push_back(0);
         return f;
       }},
      {"a trie larger than the file", "a trie larger than total_size",
       replaced("\"node_count\":[0-9]+", "\"node_count\":100000")},
      {"v4node elsewhere", "v4node disagrees with the trie",
       replaced("\"v4node\":[0-9]+", "\"v4node\":1")},
      {"a child past the data", kOutside,
       setChild(ipv4Path(0x01000000, 23), 0,
                [](const Bytes8& f) {
                  const IpdbLayout l = ipdbLayoutOf(f);
                  return l.nodeCount + uint32_t(f.size() - l.dataOffset);
                })},
      {"a child of 2^32 - 1", kOutside,
       setChild(ipv4Path(0x01000000, 23), 0, [](const Bytes8&) { return 0xFFFFFFFFu; })},
      {"a loop", "a path deeper than the address",
       setChild(ipv4Path(0x01000000, 23), 0,
                [](const Bytes8& f) { return childAfter(f, ipv4Path(0, 0)); })},
      // Both children of each node on the way to 1.0.0.0/23 lead to the
      // next: 2^23 paths through a few nodes.
      {"a node that many paths reach", "more nodes than the trie has: a node reached twice",
       [](Bytes8 f) {
         const IpdbLayout l = ipdbLayoutOf(f);
         for (unsigned d = 0; d < 23; ++d) {
           const uint32_t node = childAfter(f, ipv4Path(0x01000000, d));
           const uint32_t next = childAfter(f, ipv4Path(0x01000000, d + 1));
           putBigU32(&f[l.trieOffset + node * 8], next);
           putBigU32(&f[l.trieOffset + node * 8 + 4], next);
         }
         return f;
       }},
      {"a path deeper than 128 bits", "a path deeper than the address",
       setChild(ipv4Path(0x01000100, 31), 0,
                [](const Bytes8& f) {
                  return childAfter(f, ipv4Path(0x80000000, 1));  // a node the walk meets later
                })},
      {"a datum's length past the end", "a datum's length past the end",
       [=](Bytes8 f) {
         putBigU16(&f[firstDatum(f)], 0xFFFF);
         return f;
       }},
      {"a datum that is not UTF-8", kText,
       [=](Bytes8 f) {
         f[firstDatum(f) + 2] = 0xFF;
         return f;
       }},
      {"a datum with a zero byte", kText,
       [=](Bytes8 f) {
         f[firstDatum(f) + 2] = 0;
         return f;
       }},
      {"fewer fields than the header names", kFewer,
       replaced("\"continent_code\"", "\"continent_code\",\"extra\"")},
      {"a language past the fields", kFewer, replaced("\"CN\":0", "\"CN\":1")},
  };
}

// The sound file the damages are made in: a datum at 1.0.0.0/24 first,
// two /32s at the end of the deepest path, more at 128.0.0.0/1.
Bytes8 soundFile() {
  return P()
      .add4(0x01000000, 24, P::place("中国", "", "", "", "", "电信"))
      .add4(0x01000100, 32, P::place("美国"))
      .add4(0x01000101, 32, P::place("日本"))
      .add4(0x80000000, 2, P::place("德国"))
      .add4(0xC0000000, 2, P::place("法国"))
      .build();
}

TEST(IpdbEndToEnd, DamagedFilesAreRefusedWithTheDamagedInputMessage) {
  TempDir dir;
  {
    writeFile(dir.file("sound.ipdb"), soundFile());
    ProcessResult r = runGazet({"-i", "sound.ipdb", "-o", "out.dat"}, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.out;
  }
  for (const Damage& d : damages()) {
    SCOPED_TRACE(d.name);
    const Bytes8 bytes = d.apply(soundFile());
    writeFile(dir.file("damaged.ipdb"), bytes);
    ProcessResult r = runGazet({"-i", "damaged.ipdb", "-o", "none.dat"}, dir.path());
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.out, kBanner + "damaged.ipdb文件有损坏\n");
    EXPECT_EQ(r.signal, 0);
    EXPECT_FALSE(fileExists(dir.file("none.dat")));
    // And for the reason the case names.
    SourceImage image = sourceImageOf(bytes);
    Model model;
    const SourceOutcome outcome = readSource(image, "damaged.ipdb", SourceRequest{}, &model);
    EXPECT_EQ(outcome.status, SourceStatus::kDamaged) << outcome.detail;
    EXPECT_STREQ(outcome.detail, d.detail);
  }
}

TEST(IpdbEndToEnd, WhatCannotBeConvertedIsSaid) {
  TempDir dir;
  writeFile(dir.file("nameless.ipdb"),
            P().fields({"region_name", "city_name"}).addRange4(0, 255, {"a", "b"}).build());
  writeFile(dir.file("v6.ipdb"),
            P().ipVersion(2).add6(Address6{0x20010DB800000000ull, 0}, 32, P::place("x")).build());
  writeFile(dir.file("lossy.ipdb"), P().addRange4(0, 0xFFFFFFFF, P::place("França")).build());
  struct Case {
    std::vector<std::string> args;
    std::string out;
    int exitCode;
  } cases[] = {
      {{"-i", "nameless.ipdb"},
       kBanner + "nameless.ipdb的字段中没有country_name,无法得到地址文本\n",
       255},
      {{"-i", "v6.ipdb"}, kBanner + "v6.ipdb中没有IPv4数据\n", 255},
      {{"-i", "lossy.ipdb", "-t"},
       kBanner + "共有1条有效数据\n有1个字符在GBK中没有,已换作\"?\"\nTIMING\n",
       0},
      {{"-i", "lossy.ipdb", "-t", "-d", "x"},
       kBanner + "共有1条有效数据\n有1个字符在GBK中没有,已换作\"?\"\n"
                 "没有与要丢弃的地理地址相同的地址文本,没有丢弃任何文本\nTIMING\n",
       0},
      {{"-i", "lossy.ipdb", "-t", "-d", " x"},
       kBanner + "共有1条有效数据\n有1个字符在GBK中没有,已换作\"?\"\n"
                 "要丢弃的地理地址首尾有空格,而地址文本比较前已去掉首尾空格,"
                 "所以没有丢弃任何文本\nTIMING\n",
       0},
  };
  for (const Case& c : cases) {
    ProcessResult r = runGazet(c.args, dir.path());
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args[1];
    EXPECT_EQ(comparable(r.out), c.out) << c.args[1];
  }
}

// The real 2026 edition: plain, packed and the listing are what its QQwry
// twin gives, and gazet-lookup --verify finds every IPv4 range in both
// gazet.dat files.
TEST(IpdbEndToEnd, TheRealEditionConvertsAndVerifies) {
  const std::string real = realIpdbPath();
  if (real.empty()) {
    GAZET_MISSING_NEED("the real ipdb edition has not been fetched (scripts/fetch-data.sh)");
  }
  TempDir dir;
  {
    SourceImage image;
    ASSERT_TRUE(loadSource(real, &image));
    QqwryBuilder twin;
    std::string error;
    ASSERT_TRUE(qqwryOfIpdb(image.bytes(), &twin, &error)) << error;
    writeFile(dir.file("twin.dat"), twin.build());
  }
  struct Mode {
    std::vector<std::string> options;
    std::string output;
  } modes[] = {{{}, "plain.dat"}, {{"-l"}, "packed.dat"}, {{"-t"}, "ipdata.txt"}};
  for (const Mode& m : modes) {
    Bytes8 outputs[2];
    std::string printed[2];
    const std::string inputs[] = {real, dir.file("twin.dat")};
    for (int k = 0; k < 2; ++k) {
      std::vector<std::string> args = {"-i", inputs[k], "-o",
                                       dir.file(std::to_string(k) + m.output)};
      args.insert(args.end(), m.options.begin(), m.options.end());
      ProcessResult r = runGazet(args, dir.path());
      ASSERT_EQ(r.exitCode, 0) << r.out;
      printed[k] = comparable(r.out);
      outputs[k] = readFileBytes(args[3]);
      if (m.output != "ipdata.txt") outputs[k] = timeless(outputs[k]);
    }
    EXPECT_EQ(printed[0], printed[1]) << m.output;
    EXPECT_TRUE(outputs[0] == outputs[1]) << m.output;
    EXPECT_NE(printed[0].find("共有1398651条有效数据\n"), std::string::npos) << printed[0];
  }
  for (const char* data : {"0plain.dat", "0packed.dat"}) {
    ProcessResult r = runProcess({gazetLookupPath(), "--data", dir.file(data), "--verify", real},
                                 {"", kUtf8Console, ""});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("个地址段, 0个不符\n"), std::string::npos) << r.out;
    ProcessResult info =
        runProcess({gazetLookupPath(), "--data", dir.file(data), "--info"}, {"", kUtf8Console, ""});
    EXPECT_NE(info.out.find("纯真网络\t2026年09月16日IP数据"), std::string::npos) << info.out;
  }
}

}  // namespace
}  // namespace gazet
