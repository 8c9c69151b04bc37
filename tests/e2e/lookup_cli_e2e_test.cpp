// gazet-lookup from the command line: one table of runs (arguments and
// standard input in, standard output, standard error and exit status out)
// over a small database.
#include <gtest/gtest.h>

#include <locale.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/e2e/sample_gazet.h"
#include "tests/kit/missing_need.h"
#include "tests/kit/qqwry_builder.h"
#include "tests/kit/run_process.h"
#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {

// Replaces every "{D}" (the data folder) and "{E}" (gazet-lookup's folder).
std::string expand(std::string s, const std::string& data, const std::string& exe) {
  for (auto [token, value] : {std::pair<std::string, std::string>{"{D}", data}, {"{E}", exe}}) {
    for (size_t at; (at = s.find(token)) != std::string::npos;) s.replace(at, token.size(), value);
  }
  return s;
}

std::string repeated(const std::string& piece, size_t times) {
  std::string s;
  for (size_t i = 0; i < times; ++i) s += piece;
  return s;
}

// Shell wrappers of a run, "$0" "$@" being gazet-lookup and its arguments.
constexpr const char* kToFullDevice = "exec \"$0\" \"$@\" > /dev/full";
constexpr const char* kFolderAsInput = "exec \"$0\" \"$@\" < /";
constexpr const char* kInputClosed = "exec \"$0\" \"$@\" <&-";
// The reader takes one byte and goes while gazet-lookup still writes, with
// SIGPIPE ignored (as some launchers leave it): the write fails with EPIPE.
// gazet-lookup's status goes to standard error.
constexpr const char* kReaderGone =
    "trap '' PIPE; { \"$0\" \"$@\"; echo \"status $?\" >&2; } | head -c 1 > /dev/null";

TEST(LookupCommandLine, Runs) {
  TempDir dir;
  writeSampleGazet(dir, "cli", dir.file("plain.dat"));
  writeSampleGazet(dir, "cli", dir.file("packed.dat"), true);
  writeFile(dir.file("qqwry.dat"), sampleQqwry("cli"));
  std::vector<uint8_t> plain = readFileBytes(dir.file("plain.dat"));
  writeFile(dir.file("empty.dat"), std::string());
  writeFile(dir.file("cut.dat"), std::vector<uint8_t>(plain.begin(), plain.begin() + 80));
  std::vector<uint8_t> damaged = plain;
  damaged[60] ^= 0x40;
  writeFile(dir.file("damaged.dat"), damaged);
  ::mkdir(dir.file("folder").c_str(), 0755);
  std::string exeDir = gazetLookupPath().substr(0, gazetLookupPath().rfind('/'));

  const std::string kD = "--data={D}/plain.dat";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input, out, err;
    int exitCode;
    const char* shell = nullptr;  // a wrapper of the run, as kToFullDevice
    bool outIsPart = false;       // `out` need only appear in the output
  } cases[] = {
      // Addresses as arguments.
      {"answers", {"--data", "{D}/plain.dat", "1.2.3.4", "202.96.0.1", "8.8.8.8", "255.255.255.255"}, "",
       "1.2.3.4\tAU\tdns cli\n202.96.0.1\t北京\t联通\n8.8.8.8\t未知数据\t\n255.255.255.255\ttop\tcli\n",
       "", 0},
      {"packed file, --data=FILE", {"--data={D}/packed.dat", "1.2.3.4"}, "", "1.2.3.4\tAU\tdns cli\n",
       "", 0},
      {"blanks and a byte order mark around an address",
       {kD, " 1.2.3.4", "  202.96.0.1  ", "\xEF\xBB\xBF" "1.2.3.4", "\t1.2.3.4\r"}, "",
       "1.2.3.4\tAU\tdns cli\n202.96.0.1\t北京\t联通\n1.2.3.4\tAU\tdns cli\n1.2.3.4\tAU\tdns cli\n",
       "", 0},
      {"texts that are no IPv4 address: reported, the rest answered",
       {kD, "1.2.3", "256.1.1.1", "::1", "abc", "", "1.2.3.4", "1.2.3.4.5", "01.2.3.4", "16909060"}, "",
       "1.2.3.4\tAU\tdns cli\n",
       "第1个IP参数: 不是IPv4地址: \"1.2.3\"\n第2个IP参数: 不是IPv4地址: \"256.1.1.1\"\n"
       "第3个IP参数: 不支持IPv6地址: \"::1\"\n第4个IP参数: 不是IPv4地址: \"abc\"\n"
       "第5个IP参数: 不是IPv4地址: \"\"\n第7个IP参数: 不是IPv4地址: \"1.2.3.4.5\"\n"
       "第8个IP参数: 不是IPv4地址: \"01.2.3.4\"\n第9个IP参数: 不是IPv4地址: \"16909060\"\n",
       3},
      {"--int: a 32-bit decimal number as well, without leading zeros",
       {kD, "--int", "16909060", "0", "4294967295", "4294967296", "1.2.3.4", "012", "00"}, "",
       "16909060\tAU\tdns cli\n0\tIANA\treserved\n4294967295\ttop\tcli\n1.2.3.4\tAU\tdns cli\n",
       "第4个IP参数: 不是IPv4地址: \"4294967296\"\n第6个IP参数: 不是IPv4地址: \"012\"\n"
       "第7个IP参数: 不是IPv4地址: \"00\"\n",
       3},
      {"-- ends the options", {kD, "--", "--info"}, "", "", "第1个IP参数: 不是IPv4地址: \"--info\"\n", 3},
      // Standard input.
      {"lines, CR LF, blank lines, a BOM, bad lines by number", {kD},
       "\xEF\xBB\xBF" "1.2.3.4\r\n\n  202.96.0.1 \t\nabc\n::ffff:1.2.3.4\n255.255.255.255",
       "1.2.3.4\tAU\tdns cli\n202.96.0.1\t北京\t联通\n255.255.255.255\ttop\tcli\n",
       "第4行: 不是IPv4地址: \"abc\"\n第5行: 不支持IPv6地址: \"::ffff:1.2.3.4\"\n", 3},
      {"no input", {kD}, "", "", "", 0},
      {"a line of 65536 bytes is read, longer ones are reported, the last one unended",
       {kD},
       std::string(65529, ' ') + "1.2.3.4\n" + std::string(65530, ' ') + "1.2.3.4\n1.2.3.4\n" +
           std::string(70000, '1'),
       "1.2.3.4\tAU\tdns cli\n1.2.3.4\tAU\tdns cli\n",
       "第2行: 行太长, 超过65536字节\n第4行: 行太长, 超过65536字节\n", 3},
      {"echoed input shows its control bytes escaped, other bytes as they are", {kD},
       "a\x1b]0;t\x07" "b\nx\ty\x7f\n\x95\\\n" + std::string(250, '\x1b') + "\n",
       "",
       "第1行: 不是IPv4地址: \"a\\x1b]0;t\\x07b\"\n第2行: 不是IPv4地址: \"x\\ty\\x7f\"\n"
       "第3行: 不是IPv4地址: \"\x95\\\"\n第4行: 不是IPv4地址: \"" + repeated("\\x1b", 200) + "...\"\n",
       3},
      {"a folder as standard input", {kD}, "", "", "读入标准输入失败: Is a directory\n", 6, kFolderAsInput},
      {"standard input closed", {kD}, "", "", "读入标准输入失败: Bad file descriptor\n", 6, kInputClosed},
      // Output forms.
      {"--range", {kD, "--range", "202.96.0.1", "1.2.3.4", "8.8.8.8"}, "",
       "202.96.0.1\t北京\t联通\t202.96.0.0\t202.96.63.255\n1.2.3.4\tAU\tdns cli\t1.2.3.4\t1.2.3.4\n"
       "8.8.8.8\t未知数据\t\t1.2.3.5\t202.95.255.255\n",
       "", 0},
      {"--format=json", {kD, "--format=json", "202.96.0.1", "0.0.0.1"}, "",
       "{\"address\":\"202.96.0.1\",\"country\":\"北京\",\"area\":\"联通\",\"first\":\"202.96.0.0\","
       "\"last\":\"202.96.63.255\"}\n"
       "{\"address\":\"0.0.0.1\",\"country\":\"IANA\",\"area\":\"reserved\",\"first\":\"0.0.0.0\","
       "\"last\":\"0.255.255.255\"}\n",
       "", 0},
      {"--format json --int, from standard input: the address dotted", {kD, "--format", "json", "--int"},
       "16909060\n",
       "{\"address\":\"1.2.3.4\",\"country\":\"AU\",\"area\":\"dns cli\",\"first\":\"1.2.3.4\","
       "\"last\":\"1.2.3.4\"}\n",
       "", 0},
      {"--format=tsv --utf8", {kD, "--format=tsv", "--utf8", "202.96.0.1"}, "", "202.96.0.1\t北京\t联通\n",
       "", 0},
      {"--info", {"--data={D}/packed.dat", "--info"}, "", "records\t7\nbuilt\t", "", 0, nullptr, true},
      {"--info, packed and edition", {"--data={D}/packed.dat", "--info"}, "", "\npacked\tyes\nedition\ttop\tcli\n",
       "", 0, nullptr, true},
      {"--info of a plain file in JSON", {kD, "--info", "--format=json"}, "",
       "\"packed\":false,\"edition_country\":\"top\",\"edition_area\":\"cli\"}\n", "", 0, nullptr, true},
      // The data file.
      {"missing", {"--data", "{D}/missing.dat", "8.8.8.8"}, "", "", "未能装载 {D}/missing.dat: 无法打开文件\n", 1},
      {"empty", {"--data", "{D}/empty.dat", "8.8.8.8"}, "", "",
       "未能装载 {D}/empty.dat: Gazet.dat文件已损坏,请重新下载.\n", 1},
      {"cut short", {"--data", "{D}/cut.dat", "8.8.8.8"}, "", "",
       "未能装载 {D}/cut.dat: Gazet.dat文件已损坏,请重新下载.\n", 1},
      {"damaged", {"--data", "{D}/damaged.dat", "8.8.8.8"}, "", "",
       "未能装载 {D}/damaged.dat: Gazet.dat文件已损坏,请重新下载.\n", 1},
      {"a QQwry file", {"--data", "{D}/qqwry.dat", "8.8.8.8"}, "", "",
       "未能装载 {D}/qqwry.dat: Gazet.dat文件已损坏,请重新下载.\n", 1},
      {"a folder", {"--data", "{D}/folder", "8.8.8.8"}, "", "", "未能装载 {D}/folder: 无法读入文件\n", 1},
      {"none next to the program", {"8.8.8.8"}, "", "", "未能装载 {E}/gazet.dat: 无法打开文件\n", 1},
      {"--info without data", {"--data={D}/missing.dat", "--info"}, "", "",
       "未能装载 {D}/missing.dat: 无法打开文件\n", 1},
      // Failed writes.
      {"arguments to /dev/full", {kD, "1.2.3.4"}, "", "", "写入标准输出失败: No space left on device\n", 4,
       kToFullDevice},
      {"standard input to /dev/full", {kD}, "1.2.3.4\n", "", "写入标准输出失败: No space left on device\n",
       4, kToFullDevice},
      {"--verify to /dev/full", {kD, "--verify", "{D}/qqwry.dat"}, "", "",
       "写入标准输出失败: No space left on device\n", 4, kToFullDevice},
      {"--info to /dev/full", {kD, "--info"}, "", "", "写入标准输出失败: No space left on device\n", 4, kToFullDevice},
      {"the reader of the output gone, SIGPIPE ignored: no message", {kD}, repeated("1.2.3.4\n", 200000), "",
       "status 141\n", 0, kReaderGone},
      {"--help to /dev/full", {"--help"}, "", "", "写入标准输出失败: No space left on device\n", 4, kToFullDevice},
      // --verify.
      {"--verify", {kD, "--verify={D}/qqwry.dat"}, "", "检查了7个地址段, 0个不符\n", "", 0, nullptr, true},
      {"--verify of a missing database", {kD, "--verify", "{D}/none.dat"}, "", "无法打开{D}/none.dat\n", "",
       1},
      // The command line itself.
      {"--help", {"--help"}, "",
       "本程序所在目录下的gazet.dat: {E}/gazet.dat\n", "", 0, nullptr, true},
      {"--help lists the exit statuses", {"-h"}, "",
       "退出状态:\n  0  全部回答了\n  1  数据文件未能装载\n  2  命令行有错\n"
       "  3  有输入不是IPv4地址或行太长 (其余照常回答)\n  4  输出写入失败\n  5  --verify 发现不符\n"
       "  6  标准输入无法读入\n  141  输出管道的读端已关闭 (如 | head), 不显示消息\n",
       "", 0, nullptr, true},
      {"--version", {"--version"}, "", "gazet-lookup 0.2.2c (librarudideza 0.2.2c)\n", "", 0},
      {"unknown option", {"--bogus", "1.2.3.4"}, "", "", "未知选项: --bogus\n用 --help 查看用法.\n", 2},
      {"missing value", {"1.2.3.4", "--data"}, "", "", "--data 需要一个值\n用 --help 查看用法.\n", 2},
      {"empty path", {"--data=", "1.2.3.4"}, "", "", "--data 需要一个值\n用 --help 查看用法.\n", 2},
      {"unknown format", {kD, "--format=xml"}, "", "",
       "--format 只能是 tsv 或 json: xml\n用 --help 查看用法.\n", 2},
      {"value on a switch", {kD, "--range=1"}, "", "", "--range 不带值\n用 --help 查看用法.\n", 2},
      {"--verify with addresses", {kD, "--verify", "{D}/qqwry.dat", "1.2.3.4"}, "", "",
       "--verify 不与IP或 --info 同用\n用 --help 查看用法.\n", 2},
      {"--discard without --verify", {kD, "--discard", "x"}, "", "",
       "--discard 只与 --verify 同用\n用 --help 查看用法.\n", 2},
      {"--info with addresses", {kD, "--info", "1.2.3.4"}, "", "", "--info 不与IP同用\n用 --help 查看用法.\n",
       2},
      {"--data twice", {kD, "--data={D}/packed.dat", "1.2.3.4"}, "", "", "--data 只能给一次\n用 --help 查看用法.\n",
       2},
      {"a switch twice", {kD, "--range", "--range", "1.2.3.4"}, "", "",
       "--range 只能给一次\n用 --help 查看用法.\n", 2},
      {"no abbreviations", {"--dat={D}/plain.dat", "1.2.3.4"}, "", "", "未知选项: --dat={D}/plain.dat\n用 --help 查看用法.\n",
       2},
      {"--verify with an output form", {kD, "--verify", "{D}/qqwry.dat", "--format=json"}, "", "",
       "--format 不与 --verify 同用\n用 --help 查看用法.\n", 2},
      {"--verify with --int", {kD, "--verify", "{D}/qqwry.dat", "--int"}, "", "",
       "--int 不与 --verify 同用\n用 --help 查看用法.\n", 2},
      {"--info with --range", {kD, "--info", "--range"}, "", "", "--range 不与 --info 同用\n用 --help 查看用法.\n",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> argv;
    if (c.shell != nullptr) argv = {"/bin/sh", "-c", c.shell};
    argv.push_back(gazetLookupPath());
    for (const std::string& a : c.args) argv.push_back(expand(a, dir.path(), exeDir));
    ProcessResult r = runProcess(argv, {"", {"LC_ALL=C.UTF-8"}, c.input});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    std::string out = expand(c.out, dir.path(), exeDir);
    if (c.outIsPart) EXPECT_NE(r.out.find(out), std::string::npos) << r.out;
    else EXPECT_EQ(r.out, out);
    EXPECT_EQ(r.err, expand(c.err, dir.path(), exeDir));
  }
}

// Texts as the data may hold them: quotes and backslashes are escaped in
// JSON, control bytes in JSON's way there and in the tab form's own (a row
// never splits), bytes that are no GBK character become U+FFFD in UTF-8, and
// GBK bytes are otherwise kept, a second byte 0x5C ("\") included.
TEST(LookupCommandLine, TextsThatNeedEscapingOrAreNoGbk) {
  TempDir dir;
  QqwryBuilder b;
  const std::string kControls = "a\tb\r\nc\x1b[1m";
  const std::string kBackslashTrail = "\x95\\d";  // 昞 (95 5C), then d
  b.add(ip(0, 0, 0, 0), ip(0, 255, 255, 255), "say \"hi\" \\o/", "x\xFFy")
      .add(ip(1, 0, 0, 0), ip(9, 255, 255, 255), kControls, kBackslashTrail)
      .add(ip(10, 0, 0, 0), ip(255, 255, 255, 255), kBeijingGbk, "\x01" "ctl");
  writeFile(dir.file("q.dat"), b.build());
  ASSERT_TRUE(convert(dir.file("q.dat"), dir.file("g.dat"), false));
  const char* kUtf8 = "LC_ALL=C.UTF-8";
  const char* kGbk = "LC_ALL=zh_CN.GBK";
  struct Case {
    const char* locale;
    std::vector<std::string> args;
    std::string out;
    bool outIsPart = false;
  } cases[] = {
      {kUtf8, {"--format=json", "0.1.1.1"},
       "{\"address\":\"0.1.1.1\",\"country\":\"say \\\"hi\\\" \\\\o/\",\"area\":\"x\uFFFDy\","
       "\"first\":\"0.0.0.0\",\"last\":\"0.255.255.255\"}\n"},
      {kUtf8, {"--format=json", "10.0.0.1"},
       "{\"address\":\"10.0.0.1\",\"country\":\"北京\",\"area\":\"\\u0001ctl\","
       "\"first\":\"10.0.0.0\",\"last\":\"255.255.255.255\"}\n"},
      {kUtf8, {"--format=json", "1.0.0.1"},
       "{\"address\":\"1.0.0.1\",\"country\":\"a\\u0009b\\u000d\\u000ac\\u001b[1m\",\"area\":\"昞d\","
       "\"first\":\"1.0.0.0\",\"last\":\"9.255.255.255\"}\n"},
      {kUtf8, {"--format=tsv", "0.1.1.1"}, "0.1.1.1\tsay \"hi\" \\o/\tx\uFFFDy\n"},
      {kUtf8, {"--range", "1.0.0.1"}, "1.0.0.1\ta\\tb\\r\\nc\\x1b[1m\t昞d\t1.0.0.0\t9.255.255.255\n"},
      {kGbk, {"1.0.0.1"}, "1.0.0.1\ta\\tb\\r\\nc\\x1b[1m\t\x95\\d\n"},
      {kUtf8, {"--info"}, "\nedition\t北京\t\\x01ctl\n", true},
  };
  locale_t gbk = ::newlocale(LC_ALL_MASK, "zh_CN.GBK", locale_t(0));
  if (gbk == locale_t(0)) { GAZET_MISSING_NEED("no zh_CN.GBK locale here"); }
  ::freelocale(gbk);
  for (const Case& c : cases) {
    std::vector<std::string> argv = {gazetLookupPath(), "--data", dir.file("g.dat")};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(std::string(c.locale) + " " + c.args[0] + " " + c.args.back());
    ProcessResult r = runProcess(argv, {"", {c.locale}, ""});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    if (c.outIsPart) EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    else EXPECT_EQ(r.out, c.out);
  }
}

}  // namespace
}  // namespace gazet
