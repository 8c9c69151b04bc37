// gazet-lookup from the command line: one table of runs (arguments and
// standard input in, standard output, standard error and exit status out)
// over a small database.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/e2e/sample_gazet.h"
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
    bool toFullDevice = false;  // standard output is /dev/full
    bool outIsPart = false;     // `out` need only appear in the output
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
      {"--int: a 32-bit decimal number as well", {kD, "--int", "16909060", "0", "4294967295",
                                                   "4294967296", "1.2.3.4"}, "",
       "16909060\tAU\tdns cli\n0\tIANA\treserved\n4294967295\ttop\tcli\n1.2.3.4\tAU\tdns cli\n",
       "第4个IP参数: 不是IPv4地址: \"4294967296\"\n", 3},
      {"-- ends the options", {kD, "--", "--info"}, "", "", "第1个IP参数: 不是IPv4地址: \"--info\"\n", 3},
      // Standard input.
      {"lines, CR LF, blank lines, a BOM, bad lines by number", {kD},
       "\xEF\xBB\xBF" "1.2.3.4\r\n\n  202.96.0.1 \t\nabc\n::ffff:1.2.3.4\n255.255.255.255",
       "1.2.3.4\tAU\tdns cli\n202.96.0.1\t北京\t联通\n255.255.255.255\ttop\tcli\n",
       "第4行: 不是IPv4地址: \"abc\"\n第5行: 不支持IPv6地址: \"::ffff:1.2.3.4\"\n", 3},
      {"no input", {kD}, "", "", "", 0},
      {"an overlong line", {kD}, std::string(70000, '1') + "\n1.2.3.4\n", "1.2.3.4\tAU\tdns cli\n",
       "第1行: 不是IPv4地址: \"" + std::string(200, '1') + "...\"\n", 3},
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
      {"--format json --int, from standard input", {kD, "--format", "json", "--int"}, "16909060\n",
       "{\"address\":\"16909060\",\"country\":\"AU\",\"area\":\"dns cli\",\"first\":\"1.2.3.4\","
       "\"last\":\"1.2.3.4\"}\n",
       "", 0},
      {"--format=tsv --utf8", {kD, "--format=tsv", "--utf8", "202.96.0.1"}, "", "202.96.0.1\t北京\t联通\n",
       "", 0},
      {"--info", {"--data={D}/packed.dat", "--info"}, "", "records\t7\nbuilt\t", "", 0, false, true},
      {"--info, packed and edition", {"--data={D}/packed.dat", "--info"}, "", "\npacked\tyes\nedition\ttop\tcli\n",
       "", 0, false, true},
      {"--info of a plain file in JSON", {kD, "--info", "--format=json"}, "",
       "\"packed\":false,\"edition_country\":\"top\",\"edition_area\":\"cli\"}\n", "", 0, false, true},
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
       true},
      {"standard input to /dev/full", {kD}, "1.2.3.4\n", "", "写入标准输出失败: No space left on device\n",
       4, true},
      {"--verify to /dev/full", {kD, "--verify", "{D}/qqwry.dat"}, "", "",
       "写入标准输出失败: No space left on device\n", 4, true},
      {"--info to /dev/full", {kD, "--info"}, "", "", "写入标准输出失败: No space left on device\n", 4, true},
      {"--help to /dev/full", {"--help"}, "", "", "写入标准输出失败: No space left on device\n", 4, true},
      // --verify.
      {"--verify", {kD, "--verify={D}/qqwry.dat"}, "", "检查了7个地址段, 0个不符\n", "", 0, false, true},
      {"--verify of a missing database", {kD, "--verify", "{D}/none.dat"}, "", "无法打开{D}/none.dat\n", "",
       1},
      // The command line itself.
      {"--help", {"--help"}, "", "本程序所在目录下的gazet.dat, {E}/gazet.dat)\n", "", 0, false, true},
      {"--help lists the exit statuses", {"-h"}, "",
       "退出状态:\n  0  全部回答了\n  1  数据文件未能装载\n  2  命令行有错\n"
       "  3  有输入不是IPv4地址 (其余照常回答)\n  4  输出写入失败\n  5  --verify 发现不符\n",
       "", 0, false, true},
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> argv;
    if (c.toFullDevice) argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" > /dev/full"};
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
// JSON, bytes that are no GBK character become U+FFFD in UTF-8.
TEST(LookupCommandLine, TextsThatNeedEscapingOrAreNoGbk) {
  TempDir dir;
  QqwryBuilder b;
  b.add(ip(0, 0, 0, 0), ip(9, 255, 255, 255), "say \"hi\" \\o/", "x\xFFy")
      .add(ip(10, 0, 0, 0), ip(255, 255, 255, 255), kBeijingGbk, "\x01" "ctl");
  writeFile(dir.file("q.dat"), b.build());
  ASSERT_TRUE(convert(dir.file("q.dat"), dir.file("g.dat"), false));
  struct Case {
    std::string format, address, out;
  } cases[] = {
      {"--format=json", "1.1.1.1",
       "{\"address\":\"1.1.1.1\",\"country\":\"say \\\"hi\\\" \\\\o/\",\"area\":\"x\uFFFDy\","
       "\"first\":\"0.0.0.0\",\"last\":\"9.255.255.255\"}\n"},
      {"--format=json", "10.0.0.1",
       "{\"address\":\"10.0.0.1\",\"country\":\"北京\",\"area\":\"\\u0001ctl\","
       "\"first\":\"10.0.0.0\",\"last\":\"255.255.255.255\"}\n"},
      {"--format=tsv", "1.1.1.1", "1.1.1.1\tsay \"hi\" \\o/\tx\uFFFDy\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format + " " + c.address);
    ProcessResult r = runProcess({gazetLookupPath(), "--data", dir.file("g.dat"), c.format, c.address},
                                 {"", {"LC_ALL=C.UTF-8"}, ""});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

}  // namespace
}  // namespace gazet
