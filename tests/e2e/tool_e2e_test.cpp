// The gazet executable run as a user runs it: the banner, the option texts,
// the messages of the reader and the listing, the exit statuses and the
// listing's bytes, compared byte for byte.
#include <gtest/gtest.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "common/console.h"
#include "source/qqwry_format.h"
#include "tests/kit/missing_need.h"
#include "tests/kit/qqwry_builder.h"
#include "tests/kit/run_process.h"
#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {

// LC_ALL outranks the other locale variables, so the expected UTF-8 texts do not depend on the
// settings of the machine.
const std::vector<std::string> kUtf8Console = {"LC_ALL=C.UTF-8"};
const std::string kBanner = "gazet 0.2.2c\n";
const std::string kHint = "使用\"gazet -h\"命令可查看更多选项\n";
// GbkConsole converts this whole text with gbk(), so every character in it, the dash between the
// names included, must exist in GBK.
const std::string kHelp =
    "使用说明:\n"
    "  -i [ --input ] arg (=qqwry.dat)  输入文件: QQwry或ipdb格式, 由内容识别\n"
    "  -o [ --output ] arg (=gazet.dat) 输出文件\n"
    "  -l [ --lzma ]                    使用LZMA压缩数据\n"
    "  -d [ --discard ] arg             要丢弃的地理地址\n"
    "  -f [ --rarudideza ]              生成与此程序版本相配的librarudideza.so\n"
    "  -g [ --gbwry ]                   生成gbwry.dat文件\n"
    "  -t [ --text ]                    生成文本文件\n"
    "  -m [ --mmdb ]                    生成MaxMind DB文件gazet.mmdb\n"
    "  -6 [ --ipv6 ]                    生成gazet6.dat: ipdb输入的IPv6数据\n"
    "  -v [ --ver ]                     显示版本\n"
    "  -h [ --help ]                    帮助\n"
    "ipdb输入: 国家文本是country_name, region_name, city_name, district_name\n"
    "  中的非空者以\"–\"相连, 地区文本是isp_domain, 为空时是owner_domain;\n"
    "  读CN语言, 没有CN时读偏移最小的语言; GBK中没有的字符换作\"?\".\n"
    "-6与-t同用时生成IPv6文本文件ipdata6.txt, 地址按RFC 5952书写;\n"
    "  与-l同用时压缩gazet6.dat; 不能与-g, -m同用; 没有IPv6数据的输入不予转换.\n";

// A text that does not convert is recorded as a test failure, but the call still returns, so the
// caller goes on with whatever is in `out`.
std::string gbk(const std::string& utf8) {
  std::string out;
  EXPECT_TRUE(utf8ToGbk(utf8, &out)) << utf8;
  return out;
}

// The output with its timing line, checked for its form, cut off.
std::string withoutTimingLine(const std::string& out, const std::string& prefix = "转换消耗",
                              const std::string& suffix = "秒") {
  // The last occurrence is taken and the regex must match all that follows, so the timing line has
  // to end the output: "...3条有效数据\n转换消耗0.12秒\n" returns the part up to and including the first
  // line feed. Prefix and suffix are parameters because a GBK console prints other bytes for them.
  size_t at = out.rfind(prefix);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no timing line in:\n" << out;
    return out;
  }
  std::string line = out.substr(at + prefix.size());
  EXPECT_TRUE(std::regex_match(line, std::regex("[0-9]+(\\.[0-9]+)?" + suffix + "\n"))) << line;
  return out.substr(0, at);
}

// The tool runs in `dir`, so relative names in `args` and the default qqwry.dat are looked up
// there.
ProcessResult runGazet(const std::vector<std::string>& args, const std::string& dir,
                       const std::vector<std::string>& env = kUtf8Console) {
  std::vector<std::string> argv = {gazetToolPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProcess(argv, {dir, env, ""});
}

// A small database with GBK texts, a hole and two equal neighbours.
std::vector<uint8_t> smallDatabase() {
  return QqwryBuilder()
      .add(0, 0x00FFFFFF, "IANA", gbk("保留地址"))
      .add(0x01000000, 0x010000FF, gbk("美国"), " CZ88.NET ")
      .add(0x01000100, 0x010001FF, gbk("美国"), "CZ88.NET")
      .add(0x01000300, 0xFFFFFFFF, gbk("中国"), "")
      .build();
}

const std::string kSmallListing =
    "4\r\n"
    "0.0.0.0\t0.255.255.255\tIANA\t" + gbk("保留地址") + "\r\n" +
    "1.0.0.0\t1.0.1.255\t" + gbk("美国") + "\tCZ88.NET\r\n" +
    "1.0.3.0\t255.255.255.255\t" + gbk("中国") + "\t\r\n";

TEST(ToolEndToEnd, HelpAndVersionPrintAndTouchNothing) {
  TempDir dir;
  for (const char* option : {"-h", "--help"}) {
    // The folder holds no qqwry.dat, so a run that acted on -t would fail with 255; exit status 0
    // shows that help takes precedence. The -v run below does the same with -g.
    ProcessResult r = runGazet({option, "-t"}, dir.path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, kBanner + kHelp);
    EXPECT_EQ(r.err, "");
  }
  ProcessResult r = runGazet({"-v", "-g"}, dir.path());
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(std::regex_match(r.out, std::regex(kBanner + "gazet 0.2.2c  Copyright \\(C\\) .+\n"
                                                           "本程序使用了以下程序库:\n"
                                                           "Boost \\(ver:1\\.[0-9]+\\.[0-9]+\\)\n"
                                                           "LZMA \\(ver:[0-9]+\\.[0-9]+\\.[0-9]+\\)\n")))
      << r.out;
  EXPECT_TRUE(dir.entries().empty());
}

// The option library words the complaint; it names the option, on one line
// between the banner and the hint.
TEST(ToolEndToEnd, RejectedCommandLineNamesTheProblem) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    // This goes into a regex as it stands, so a character special to regexes would need escaping.
    // The second case lacks its argument and is still named by the long option; the third gives
    // one option twice, once by each spelling.
    std::string named;
  } cases[] = {
      {{"--bogus"}, "'--bogus'"},
      {{"-t", "-o"}, "'--output'"},
      {{"-i", "a.dat", "--input=b.dat"}, "'--input'"},
  };
  for (const Case& c : cases) {
    ProcessResult r = runGazet(c.args, dir.path());
    EXPECT_EQ(r.exitCode, 1) << c.named;
    EXPECT_TRUE(std::regex_match(r.out, std::regex(kBanner + "[^\n]*" + c.named + "[^\n]*\n" +
                                                   kHint)))
        << r.out;
  }
  EXPECT_TRUE(dir.entries().empty());
}

TEST(ToolEndToEnd, InputThatCannotBeReadOrTrusted) {
  TempDir dir;
  std::vector<uint8_t> variant;
  {
    QqwryBuilder b;
    b.add(0, 9, "A", "");
    // The middle record is put in by hand because its texts must start with the byte 5, which the
    // tool answers with the variant message. The ranges around it, 0-9 and 20 to the end, are
    // ordinary, so nothing else in the file can cause that answer.
    b.entry(10, b.putRecord(19, std::string("\x05", 1) + QqwryBuilder::text("x")));
    variant = b.add(20, 0xFFFFFFFF, "B", "").build();
  }
  writeFile(dir.file("variant.dat"), variant);
  // The explicit length keeps the zero bytes; without it the string would end after its first
  // byte. The header gives the little-endian index offsets 8 and 15, but the file has 8 bytes, so
  // both point past its end.
  writeFile(dir.file("short.dat"), std::string("\x08\0\0\0\x0f\0\0\0", 8));
  // The second range starts at 5, below the 10 of the first, which breaks the ascending order of
  // the index.
  writeFile(dir.file("order.dat"), QqwryBuilder().add(10, 19, "A", "").add(5, 9, "B", "").build());
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{}, kHint + "无法打开qqwry.dat\n"},
      {{"-t"}, "无法打开qqwry.dat\n"},
      {{"-t", "-i", "missing.dat"}, "无法打开missing.dat\n"},
      {{"-t", "-i", "short.dat"}, "short.dat文件有损坏\n"},
      {{"-t", "-i", "variant.dat"}, "variant.dat可能是一种qqwry.dat变种格式,不被本程序支持.\n"},
      {{"-t", "-i", "order.dat"}, "QQwry.dat有逻辑错误,请确保生成它的程序没有问题.\n"},
  };
  for (const Case& c : cases) {
    ProcessResult r = runGazet(c.args, dir.path());
    // Input failures exit with 255, while a rejected command line or an output that cannot be
    // written exits with 1.
    EXPECT_EQ(r.exitCode, 255) << c.out;
    EXPECT_EQ(r.out, kBanner + c.out);
  }
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"order.dat", "short.dat", "variant.dat"}));
}

TEST(ToolEndToEnd, ListsASmallDatabase) {
  TempDir dir;
  writeFile(dir.file("qqwry.dat"), smallDatabase());
  // The old content is far longer than the new listing, so writing over it without truncation
  // would leave a tail of x that the comparison below catches.
  writeFile(dir.file("ipdata.txt"), std::string(100000, 'x'));  // replaced whole
  ProcessResult r = runGazet({"-t"}, dir.path());
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(withoutTimingLine(r.out), kBanner + "共有3条有效数据\n");
  EXPECT_EQ(readFile(dir.file("ipdata.txt")), kSmallListing);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"ipdata.txt", "qqwry.dat"}));
}

// In a UTF-8 locale the discard argument is given in UTF-8 and compared with
// the GBK texts of the file.
TEST(ToolEndToEnd, DiscardsATextGivenInTheConsolesCharset) {
  TempDir dir;
  writeFile(dir.file("in.dat"), smallDatabase());
  ProcessResult r = runGazet({"-i", "in.dat", "-t", "-o", "list.txt", "-d", "保留地址"}, dir.path());
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(withoutTimingLine(r.out), kBanner + "共有3条有效数据\n");
  // Discarding empties the text but keeps its range and both tabs, so the count stays 3. The text
  // occurs once in the listing, so replacing the first find is enough.
  std::string want = kSmallListing;
  want.replace(want.find(gbk("保留地址")), gbk("保留地址").size(), "");
  EXPECT_EQ(readFile(dir.file("list.txt")), want);
}

TEST(ToolEndToEnd, AListingThatCannotBeWrittenFailsTheRun) {
  TempDir dir;
  writeFile(dir.file("qqwry.dat"), smallDatabase());
  // With a plain file in place of the folder the system reports "Not a directory" to any user,
  // root included. The timing line is printed even after this failure, as withoutTimingLine
  // requires it.
  writeFile(dir.file("file"), std::string("not a folder"));
  ProcessResult r = runGazet({"-t", "-o", "file/ipdata.txt"}, dir.path());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(withoutTimingLine(r.out), kBanner + "共有3条有效数据\n无法生成file/ipdata.txt (Not a directory)\n");
}

// A folder the tool may not write to keeps the listing that is in it. Root
// may write anywhere, so as root the tool runs as nobody.
TEST(ToolEndToEnd, AnExistingListingSurvivesAFailedWrite) {
  TempDir dir;
  std::vector<std::string> prefix;
  // Permission bits do not stop root, so the write would succeed and the test would prove nothing.
  if (::geteuid() == 0) {
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is needed to drop root";
    prefix = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  ::chmod(dir.path().c_str(), 0755);
  // The folder and the database are opened to other users because the tool may run under a
  // different user id than the one that created them.
  writeFile(dir.file("qqwry.dat"), smallDatabase());
  ::chmod(dir.file("qqwry.dat").c_str(), 0644);
  std::filesystem::create_directory(dir.file("locked"));
  // The listing is written before its folder loses write permission, or a run without root could
  // not create it. The file itself stays writable for everyone, so a tool that opened it in place
  // would overwrite it; the refusal has to come from the folder.
  writeFile(dir.file("locked/ipdata.txt"), std::string("the listing of yesterday"));
  ::chmod(dir.file("locked/ipdata.txt").c_str(), 0666);
  ::chmod(dir.file("locked").c_str(), 0555);
  std::vector<std::string> argv = prefix;
  for (const std::string& a : {gazetToolPath(), std::string("-t"), std::string("-o"),
                               std::string("locked/ipdata.txt")}) {
    argv.push_back(a);
  }
  ProcessResult r = runProcess(argv, {dir.path(), kUtf8Console, ""});
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_EQ(withoutTimingLine(r.out),
            kBanner + "共有3条有效数据\n无法生成locked/ipdata.txt (Permission denied)\n");
  EXPECT_EQ(readFile(dir.file("locked/ipdata.txt")), "the listing of yesterday");
  // A temporary file left behind in the locked folder would appear here as a second name.
  EXPECT_EQ(std::vector<std::string>{"ipdata.txt"},
            [&] {
              std::vector<std::string> names;
              for (auto& e : std::filesystem::directory_iterator(dir.file("locked"))) {
                names.push_back(e.path().filename());
              }
              return names;
            }());
}

// With a GBK locale the console gets GBK bytes, and the discard argument is
// taken as the GBK bytes it already is.
TEST(ToolEndToEnd, GbkConsole) {
  // This is a probe: the locale is freed at once, and the tool picks its own from LC_ALL. Without
  // the locale installed the tool could not switch its console to GBK.
  locale_t gbkLocale = ::newlocale(LC_ALL_MASK, "zh_CN.GBK", locale_t(0));
  if (gbkLocale == locale_t(0)) {
    GAZET_MISSING_NEED("no zh_CN.GBK locale (localedef -f GBK -i zh_CN zh_CN.GBK)");
  }
  ::freelocale(gbkLocale);
  const std::vector<std::string> env = {"LC_ALL=zh_CN.GBK"};
  TempDir dir;
  writeFile(dir.file("qqwry.dat"), smallDatabase());

  ProcessResult r = runGazet({"-h"}, dir.path(), env);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kBanner + gbk(kHelp));

  r = runGazet({"-t", "-i", "missing.dat"}, dir.path(), env);
  EXPECT_EQ(r.exitCode, 255);
  EXPECT_EQ(r.out, kBanner + gbk("无法打开") + "missing.dat\n");

  r = runGazet({"-t", "-d", gbk("保留地址")}, dir.path(), env);
  EXPECT_EQ(r.exitCode, 0);
  // The default UTF-8 prefix would not be found in GBK output, so both parts of the timing line
  // are passed as GBK bytes.
  EXPECT_EQ(withoutTimingLine(r.out, gbk("转换消耗"), gbk("秒")),
            kBanner + gbk("共有3条有效数据\n"));
  std::string want = kSmallListing;
  want.replace(want.find(gbk("保留地址")), gbk("保留地址").size(), "");
  EXPECT_EQ(readFile(dir.file("ipdata.txt")), want);
}

TEST(ToolEndToEnd, ListsTheRealDatabase) {
  std::string real = realDatabasePath();
  if (real.empty()) { GAZET_MISSING_NEED("real database not fetched"); }
  TempDir dir;
  ProcessResult r = runGazet({"-t", "-i", real}, dir.path());
  ASSERT_EQ(r.exitCode, 0) << r.out;
  std::smatch count;
  // The match results keep iterators into the matched string, and count[1] is read near the end of
  // the test, so the string needs a name that lives as long.
  std::string head = withoutTimingLine(r.out);
  ASSERT_TRUE(std::regex_match(head, count, std::regex(kBanner + "共有([0-9]+)条有效数据\n")))
      << r.out;

  std::string listing = readFile(dir.file("ipdata.txt"));
  // These lines belong to one edition of the database; another edition needs a new count and
  // possibly new texts.
  std::string firstLines = "547686\r\n0.0.0.0\t0.255.255.255\tIANA\t" + gbk("保留地址") +
                           "\r\n1.0.0.0\t1.0.0.0\t" + gbk("美国") + "\t" +
                           gbk("亚太互联网络信息中心(CloudFlare节点)") + "\r\n";
  EXPECT_EQ(listing.substr(0, firstLines.size()), firstLines);
  size_t lines = 0;
  for (size_t at = listing.find("\r\n"); at != std::string::npos; at = listing.find("\r\n", at + 2)) {
    ++lines;
  }
  EXPECT_EQ(listing.substr(listing.size() - 2), "\r\n");
  EXPECT_EQ(listing.find('\n'), listing.find("\r\n") + 1);  // no bare line feeds
  // The database covers every address without a hole and with every range
  // placed: each record is one line, and each is a valid record.
  uint32_t records = uint32_t(std::stoul(listing.substr(0, listing.find('\r'))));
  // The extra line is the one at the top that holds the count.
  EXPECT_EQ(lines, records + 1u);
  EXPECT_EQ(std::stoul(count[1]), records);
  // Against the file's own index: valid records are its entries less the
  // ones that merged with an equal neighbour, which is rare.
  std::vector<uint8_t> bytes = readFileBytes(real);
  QqwryHeader header;
  ASSERT_TRUE(decodeQqwryHeader(bytes, &header));
  EXPECT_LE(records, header.entryCount);
  // The integer division allows one merged entry per full thousand: with 547700 entries, at least
  // 547153 records must remain.
  EXPECT_GE(records, header.entryCount - header.entryCount / 1000);
}

}  // namespace
}  // namespace gazet
