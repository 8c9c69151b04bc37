// gazet-lookup from the command line: one table of runs (arguments and
// standard input in, standard output, standard error and exit status out)
// over a small database.
#include <gtest/gtest.h>

#include <locale.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "export/gazet6_writer.h"
#include "tests/e2e/sample_gazet.h"
#include "tests/kit/gazet6_image_builder.h"
#include "tests/kit/ipdb_builder.h"
#include "tests/kit/missing_need.h"
#include "tests/kit/model6_builder.h"
#include "tests/kit/qqwry_builder.h"
#include "tests/kit/real_gazet.h"
#include "tests/kit/real_ipdb.h"
#include "tests/kit/run_process.h"
#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {

// Replaces every "{D}" (the data folder) and "{E}" (gazet-lookup's folder).
std::string expand(std::string s, const std::string& data, const std::string& exe) {
  // The pairs are handled in order, "{D}" first. `s` is taken by value, so the rows of a table
  // keep their placeholders and can be used for any folder.
  for (auto [token, value] : {std::pair<std::string, std::string>{"{D}", data}, {"{E}", exe}}) {
    // Each search starts again at the front of the text, so a value must not contain its own
    // token: the loop would then never come to an end. A text without the token is left as it is.
    for (size_t at; (at = s.find(token)) != std::string::npos;) s.replace(at, token.size(), value);
  }
  return s;
}

// Zero times gives an empty string. The tables use it for inputs and messages too long to write
// out.
std::string repeated(const std::string& piece, size_t times) {
  std::string s;
  for (size_t i = 0; i < times; ++i) s += piece;
  return s;
}

// Shell wrappers of a run, "$0" "$@" being gazet-lookup and its arguments.
constexpr const char* kToFullDevice = "exec \"$0\" \"$@\" > /dev/full";
// Opening "/" for reading succeeds and only the read itself fails, with EISDIR, so this reaches
// the program's handling of a failed read: status 6 and "Is a directory".
constexpr const char* kFolderAsInput = "exec \"$0\" \"$@\" < /";
// "<&-" starts the program without a descriptor 0, so its first read fails with EBADF. The row
// expects status 6 here too, not the quiet success of an empty input.
constexpr const char* kInputClosed = "exec \"$0\" \"$@\" <&-";
// The reader takes one byte and goes while gazet-lookup still writes, with
// SIGPIPE ignored (as some launchers leave it): the write fails with EPIPE.
// gazet-lookup's status goes to standard error.
constexpr const char* kReaderGone =
    "trap '' PIPE; { \"$0\" \"$@\"; echo \"status $?\" >&2; } | head -c 1 > /dev/null";

// One run of gazet-lookup and what it must give.
struct Run {
  // Shown by SCOPED_TRACE with a failure, the only thing there that tells which row failed. The
  // rows are aggregates filled by position, so a new field belongs at the end, with a default, or
  // every row must change.
  const char* name;
  // The arguments after the program's name, each passed through expand() first.
  std::vector<std::string> args;
  // `input` reaches the program exactly as written, while `out` and `err` go through expand()
  // before they are compared. `err` is always compared as a whole, so an empty one claims that
  // nothing was written there.
  std::string input, out, err;
  // The status of the process that was started. Wrappers with "exec" become gazet-lookup, so it is
  // still gazet-lookup's own. With kReaderGone it is that of the pipeline, hence of `head`: that
  // row expects 0 here and finds gazet-lookup's 141 (128 + 13, SIGPIPE) in `err`.
  int exitCode;
  // Null starts gazet-lookup directly. A row that needs `outIsPart` has to spell out this nullptr,
  // as the fields are filled in order.
  const char* shell = nullptr;  // a wrapper of the run, as kToFullDevice
  // Meant for output with parts that a row can't fix, such as the build time in --info, or with
  // much text around the line of interest, as in --help.
  bool outIsPart = false;       // `out` need only appear in the output
};

// Runs each in a UTF-8 locale, "{D}" standing for `dataDir` in every text.
void checkRuns(const std::vector<Run>& runs, const std::string& dataDir) {
  // The folder is the path up to its last slash, without it: "/b/bin/gazet-lookup" gives "/b/bin".
  // Rows write the slash themselves, as in "{E}/gazet.dat".
  std::string exeDir = gazetLookupPath().substr(0, gazetLookupPath().rfind('/'));
  for (const Run& c : runs) {
    // The trace lasts until the end of this turn of the loop. The checks below are EXPECTs, so a
    // failing row doesn't keep the later ones from running.
    SCOPED_TRACE(c.name);
    std::vector<std::string> argv;
    // After `sh -c script`, the next argument becomes "$0" and the rest "$@". So the wrapper must
    // come first and the program's path directly after it, which the next line sees to in both
    // cases.
    if (c.shell != nullptr) argv = {"/bin/sh", "-c", c.shell};
    argv.push_back(gazetLookupPath());
    for (const std::string& a : c.args) argv.push_back(expand(a, dataDir, exeDir));
    // LC_ALL outranks the other locale variables. C.UTF-8 makes the expected Chinese texts valid
    // as they stand in the tables and keeps the system's error texts in English, as in "No space
    // left on device".
    ProcessResult r = runProcess(argv, {"", {"LC_ALL=C.UTF-8"}, c.input});
    // Both outputs are printed with a wrong status, since the message in them usually tells why
    // the program ended as it did.
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    std::string out = expand(c.out, dataDir, exeDir);
    if (c.outIsPart) EXPECT_NE(r.out.find(out), std::string::npos) << r.out;
    else EXPECT_EQ(r.out, out);
    // Compared in full even when only a part of the output is asked for, so an unexpected warning
    // fails the row.
    EXPECT_EQ(r.err, expand(c.err, dataDir, exeDir));
  }
}

// Builds a folder with good, packed, broken and foreign data files, then runs the table over it.
// The folder holds no gazet6.dat, so a valid IPv6 text such as "::1" gives one message about
// loading and then its own. The row "none next to the program" also needs the folder of
// gazet-lookup to be without a gazet.dat.
TEST(LookupCommandLine, Runs) {
  TempDir dir;
  writeSampleGazet(dir, "cli", dir.file("plain.dat"));
  // The same sample with the packed flag set, so a row can expect the same answers from both
  // files.
  writeSampleGazet(dir, "cli", dir.file("packed.dat"), true);
  // Made with the same label as the IPv4 sample, so --verify finds its 7 ranges answered alike,
  // while as a --data file it must be refused.
  writeFile(dir.file("qqwry.dat"), sampleQqwry("cli"));
  std::vector<uint8_t> plain = readFileBytes(dir.file("plain.dat"));
  // A file that opens but holds nothing: the row expects the message for damaged data, not the one
  // for a file that can't be opened.
  writeFile(dir.file("empty.dat"), std::string());
  // Keeps the first 80 bytes only. The sample must be at least that long, or the range would run
  // past its end.
  writeFile(dir.file("cut.dat"), std::vector<uint8_t>(plain.begin(), plain.begin() + 80));
  std::vector<uint8_t> damaged = plain;
  // XOR with 0x40 flips one bit, so the byte changes whatever it held, and the file keeps its
  // length. What is tested is thus a change of content, apart from the cut file's missing end.
  damaged[60] ^= 0x40;
  writeFile(dir.file("damaged.dat"), damaged);
  ::mkdir(dir.file("folder").c_str(), 0755);

  // Still holds its placeholder; checkRuns() puts the folder in for each run.
  const std::string kD = "--data={D}/plain.dat";
  checkRuns({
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
       "未能装载 {D}/gazet6.dat: 无法打开文件\n"
       "第3个IP参数: 没有IPv6数据: \"::1\"\n第4个IP参数: 不是IPv4地址: \"abc\"\n"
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
       "1.2.3.4\tAU\tdns cli\n202.96.0.1\t北京\t联通\n::ffff:1.2.3.4\tAU\tdns cli\n"
       "255.255.255.255\ttop\tcli\n",
       "第4行: 不是IPv4地址: \"abc\"\n", 3},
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
       "  3  有输入不是IP地址, 是没有数据可查的IPv6地址, 或行太长 (其余照常回答)\n  4  输出写入失败\n  5  --verify 发现不符\n"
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
  }, dir.path());
}

// Writes `model` as a gazet6 file and checks the outcome. An ASSERT leaves only the function it
// stands in, which must return void: after a failure here the calling test goes on with its next
// line.
void writeGazet6(const Model6& model, const std::string& path, bool packed = false) {
  Gazet6Outcome o = writeGazet6File(model, Gazet6Settings{path, packed, 0});
  ASSERT_EQ(o.status, Gazet6Status::kWritten) << path;
}

// IPv6 beside IPv4: the default gazet6.dat beside the IPv4 file, or
// --data6's; every text form, the RFC 5952 form in JSON and --range,
// IPv4-mapped addresses from the IPv4 data, mixed input in order, and the
// IPv6 file missing, damaged or of the wrong family.
TEST(LookupCommandLine, Ipv6) {
  TempDir dir;
  Model6Builder b;
  // Each add() names the last address of a range, which starts right after the one before: the
  // second covers 2001:db8:: to 2001:db8:ffff:…:ffff, and --range gives the third as 2001:db9:: to
  // 2400:31ff:ffff:…:ffff. Ends must therefore rise, and the last is the top address, so that
  // every address has a range. Empty texts are answered as 未知数据. The last range's texts are what
  // --info shows as the edition.
  b.add(a6(0x2001, 0xdb7, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff), "", "")
      .add(a6(0x2001, 0xdb8, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff), "JP", "v6 lab")
      .add(a6(0x2400, 0x31ff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff), "", "")
      .add(a6(0x2400, 0x3200, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff), kBeijingGbk, kUnicomGbk)
      .add(a6(0xfffe, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff), "", "")
      .add(kTopAddress6, "top6", "v6");
  // Three folders with the same gazet.dat but different neighbours: none in v4only, a damaged
  // gazet6.dat in bad6, a good one in both. The default IPv6 file is looked for beside the IPv4
  // file, so the choice of --data decides the case.
  for (const char* folder : {"v4only", "bad6", "both"}) ::mkdir(dir.file(folder).c_str(), 0755);
  writeSampleGazet(dir, "cli", dir.file("both/gazet.dat"));
  writeSampleGazet(dir, "cli", dir.file("v4only/gazet.dat"));
  writeSampleGazet(dir, "cli", dir.file("bad6/gazet.dat"));
  writeGazet6(b.model(), dir.file("both/gazet6.dat"));
  // Placed in no folder that has a gazet.dat, and under another name, so only --data6 can reach
  // it.
  writeGazet6(b.model(), dir.file("packed6.dat"), true);
  // Read back from the good file, which must have been written by now.
  std::vector<uint8_t> damaged = readFileBytes(dir.file("both/gazet6.dat"));
  // Flips one bit in the middle of the file, leaving its length alone.
  damaged[damaged.size() / 2] ^= 0x40;
  writeFile(dir.file("bad6/gazet6.dat"), damaged);

  const std::string kBoth = "--data={D}/both/gazet.dat", kV4 = "--data={D}/v4only/gazet.dat";
  // Expected once per run, however many IPv6 addresses follow: the row that uses it asks for two
  // and gets one such line, then a line for each address.
  const std::string kNo6 = "未能装载 {D}/v4only/gazet6.dat: 无法打开文件\n";
  checkRuns({
      {"every text form, either case, a trailing dotted quad, mapped from IPv4",
       {kBoth, "2400:3200::1", "2001:DB8::", "2001:0db8:0000:0000:0000:0000:0000:0001", "::", "::1.2.3.4",
        "2400:3200::1.2.3.4", "::ffff:1.2.3.4", "::FFFF:202.96.0.1", "1.2.3.4",
        "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
       "",
       "2400:3200::1\t北京\t联通\n2001:DB8::\tJP\tv6 lab\n2001:0db8:0000:0000:0000:0000:0000:0001\tJP\tv6 lab\n"
       "::\t未知数据\t\n::1.2.3.4\t未知数据\t\n2400:3200::1.2.3.4\t北京\t联通\n::ffff:1.2.3.4\tAU\tdns cli\n"
       "::FFFF:202.96.0.1\t北京\t联通\n1.2.3.4\tAU\tdns cli\nffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff\ttop6\tv6\n",
       "", 0},
      {"texts that are no IPv6 address: reported, the rest answered",
       {kBoth, "[2400:3200::1]", "fe80::1%eth0", "2400:3200::/32", "2001:db8::1::2", "12345::", ":1::",
        "1:2:3:4:5:6:7:8:9", "::ffff:1.2.3", "1.2.3.4:80", "2400:3200::1"},
       "", "2400:3200::1\t北京\t联通\n",
       "第1个IP参数: 不是IPv6地址: \"[2400:3200::1]\"\n第2个IP参数: 不是IPv6地址: \"fe80::1%eth0\"\n"
       "第3个IP参数: 不是IPv6地址: \"2400:3200::/32\"\n第4个IP参数: 不是IPv6地址: \"2001:db8::1::2\"\n"
       "第5个IP参数: 不是IPv6地址: \"12345::\"\n第6个IP参数: 不是IPv6地址: \":1::\"\n"
       "第7个IP参数: 不是IPv6地址: \"1:2:3:4:5:6:7:8:9\"\n第8个IP参数: 不是IPv6地址: \"::ffff:1.2.3\"\n"
       "第9个IP参数: 不是IPv6地址: \"1.2.3.4:80\"\n",
       3},
      {"--range: the RFC 5952 forms, mapped bounds for a mapped address",
       {kBoth, "--range", "2400:3200:0:0::1", "::ffff:8.8.8.8", "8.8.8.8", "2001:db9::1"}, "",
       "2400:3200:0:0::1\t北京\t联通\t2400:3200::\t2400:3200:ffff:ffff:ffff:ffff:ffff:ffff\n"
       "::ffff:8.8.8.8\t未知数据\t\t::ffff:1.2.3.5\t::ffff:202.95.255.255\n"
       "8.8.8.8\t未知数据\t\t1.2.3.5\t202.95.255.255\n"
       "2001:db9::1\t未知数据\t\t2001:db9::\t2400:31ff:ffff:ffff:ffff:ffff:ffff:ffff\n",
       "", 0},
      {"JSON: the address in the RFC 5952 form",
       {kBoth, "--format=json", "2400:3200:0000::0001", "::FFFF:1.2.3.4"}, "",
       "{\"address\":\"2400:3200::1\",\"country\":\"北京\",\"area\":\"联通\",\"first\":\"2400:3200::\","
       "\"last\":\"2400:3200:ffff:ffff:ffff:ffff:ffff:ffff\"}\n"
       "{\"address\":\"::ffff:1.2.3.4\",\"country\":\"AU\",\"area\":\"dns cli\",\"first\":\"::ffff:1.2.3.4\","
       "\"last\":\"::ffff:1.2.3.4\"}\n",
       "", 0},
      {"standard input of both families, answered in input order", {kBoth},
       "1.2.3.4\n2400:3200::1\r\n\n::ffff:202.96.0.1\nbad\n 2001:db8::5\n202.96.0.1\n",
       "1.2.3.4\tAU\tdns cli\n2400:3200::1\t北京\t联通\n::ffff:202.96.0.1\t北京\t联通\n2001:db8::5\tJP\tv6 lab\n"
       "202.96.0.1\t北京\t联通\n",
       "第5行: 不是IPv4地址: \"bad\"\n", 3},
      {"a packed file named with --data6", {kV4, "--data6={D}/packed6.dat", "2001:db8::1"}, "",
       "2001:db8::1\tJP\tv6 lab\n", "", 0},
      // Without IPv6 data.
      {"no gazet6.dat beside: said once, IPv4 and mapped addresses answered",
       {kV4, "1.2.3.4", "2400:3200::1", "::ffff:1.2.3.4", "::1"}, "",
       "1.2.3.4\tAU\tdns cli\n::ffff:1.2.3.4\tAU\tdns cli\n",
       kNo6 + "第2个IP参数: 没有IPv6数据: \"2400:3200::1\"\n第4个IP参数: 没有IPv6数据: \"::1\"\n", 3},
      {"no gazet6.dat beside, IPv4 addresses only: no error", {kV4, "1.2.3.4"}, "", "1.2.3.4\tAU\tdns cli\n",
       "", 0},
      {"a damaged gazet6.dat beside: IPv4 answered", {"--data={D}/bad6/gazet.dat", "1.2.3.4"}, "",
       "1.2.3.4\tAU\tdns cli\n", "", 0},
      {"a damaged gazet6.dat beside: said at the first IPv6 address",
       {"--data={D}/bad6/gazet.dat", "2001:db8::1", "1.2.3.4"}, "", "1.2.3.4\tAU\tdns cli\n",
       "未能装载 {D}/bad6/gazet6.dat: Gazet.dat文件已损坏,请重新下载.\n第1个IP参数: 没有IPv6数据: \"2001:db8::1\"\n", 3},
      {"a missing --data6 is an error, as --data's is", {kBoth, "--data6={D}/none6.dat", "1.2.3.4"}, "", "",
       "未能装载 {D}/none6.dat: 无法打开文件\n", 1},
      {"--data6 of IPv4 data", {kBoth, "--data6={D}/v4only/gazet.dat", "1.2.3.4"}, "", "",
       "未能装载 {D}/v4only/gazet.dat: 其中没有IPv6数据\n", 1},
      {"--data of IPv6 data", {"--data={D}/both/gazet6.dat", "1.2.3.4"}, "", "",
       "未能装载 {D}/both/gazet6.dat: 其中没有IPv4数据\n", 1},
      {"--data6 given empty", {kBoth, "--data6=", "1.2.3.4"}, "", "", "--data6 需要一个值\n用 --help 查看用法.\n", 2},
      // --info.
      {"--info of both files", {kBoth, "--info"}, "",
       "\npacked\tno\nedition\ttop\tcli\nrecords6\t6\nbuilt6\t", "", 0, nullptr, true},
      {"--info of both files, the IPv6 edition", {kV4, "--data6={D}/packed6.dat", "--info"}, "",
       "\nedition6\ttop6\tv6\n", "", 0, nullptr, true},
      {"--info of both files in JSON", {kBoth, "--info", "--format=json"}, "",
       "\"edition_area\":\"cli\",\"ipv6\":{\"records\":6,", "", 0, nullptr, true},
      {"--info without gazet6.dat: the IPv4 file alone", {kV4, "--info", "--format=json"}, "",
       "\"edition_country\":\"top\",\"edition_area\":\"cli\"}\n", "", 0, nullptr, true},
      {"--info with a damaged gazet6.dat", {"--data={D}/bad6/gazet.dat", "--info"}, "", "edition\ttop\tcli\n",
       "未能装载 {D}/bad6/gazet6.dat: Gazet.dat文件已损坏,请重新下载.\n", 1, nullptr, true},
      {"--help says where gazet6.dat is looked for", {"--help"}, "",
       "默认的IPv6数据文件是IPv4数据文件所在目录下的gazet6.dat", "", 0, nullptr, true},
      {"--help names both inputs of --verify", {"--help"}, "", "--verify QQWRY|IPDB [--discard TEXT]\n", "", 0,
       nullptr, true},
  }, dir.path());
}

// --verify with an ipdb checks the IPv6 ranges too: against a gazet6.dat
// made from the reader's IPv6 ranges (as the tool makes it), one of other
// ranges (wrong answers, in the RFC 5952 form), and none.
TEST(LookupCommandLine, VerifiesIpv6RangesOfAnIpdb) {
  TempDir dir;
  IpdbBuilder ipdb;
  // The numbers in the table follow from these entries. Two /1 halves make 2 IPv4 ranges. The IPv6
  // entries make 6 with the gaps: up to 2001:db8::, 2001:db8::/32, the gap up to 2400:3200::,
  // 2400:3200::/32, 2400:3201::/48, and the rest from 2400:3201:1:: on. An entry added here
  // changes both the counts and the lists of wrong answers.
  ipdb.add4(ip(0, 0, 0, 0), 1, IpdbBuilder::place("IANA"))
      .add4(ip(128, 0, 0, 0), 1, IpdbBuilder::place("中国", "北京"))
      .add6(a6(0x2001, 0xdb8), 32, IpdbBuilder::place("日本", "", "", "", "lab.example"))
      .add6(a6(0x2400, 0x3200), 32, IpdbBuilder::place("中国", "北京", "", "", "", "aliyun.com"))
      .add6(a6(0x2400, 0x3201), 48, IpdbBuilder::place("中国", "浙江"));
  writeFile(dir.file("v.ipdb"), ipdb.build());
  // All three get the same IPv4 data from the ipdb, so the IPv4 part of --verify passes in each
  // and only the IPv6 part differs. "none" gets no gazet6.dat below.
  for (const char* folder : {"right", "wrong", "none"}) {
    ::mkdir(dir.file(folder).c_str(), 0755);
    ASSERT_TRUE(convert(dir.file("v.ipdb"), dir.file(std::string(folder) + "/gazet.dat"), false));
  }
  Model model;
  Model6 model6;
  PlaceDetails details;
  // Only `model6` is used afterwards; the IPv4 side was already written by convert().
  ASSERT_TRUE(readInputModels(dir.file("v.ipdb"), &model, &model6, &details));
  writeGazet6(model6, dir.file("right/gazet6.dat"));
  // Two ranges: no texts up to 2400:3200:7fff::, then "x" up to the top. The two gaps before
  // 2400:3200:: expect no data and get none, so they agree. The other four starts differ:
  // 2001:db8:: and 2400:3200:: get 未知数据, 2400:3201:: and 2400:3201:1:: get "x". Hence 4 wrong of
  // 6.
  writeGazet6(Model6Builder().add(a6(0x2400, 0x3200, 0x7fff), "", "").add(kTopAddress6, "x", "").take(),
              dir.file("wrong/gazet6.dat"));
  // Wrong answers give status 5, each listed once under the first address of its range, before the
  // summary line of its family. A missing gazet6.dat is not a mismatch: it is told on standard
  // error and the status stays 0.
  checkRuns({
      {"a gazet6.dat of the same ranges", {"--data={D}/right/gazet.dat", "--verify={D}/v.ipdb"}, "",
       "共有2条有效数据\nIPv4: 检查了2个地址段, 0个不符\nIPv6: 检查了6个地址段, 0个不符\n", "", 0, nullptr, true},
      {"a gazet6.dat of other ranges", {"--data={D}/wrong/gazet.dat", "--verify={D}/v.ipdb"}, "",
       "IPv4: 检查了2个地址段, 0个不符\n2001:db8::\t应为 日本/lab.example, 得到 未知数据/\n"
       "2400:3200::\t应为 中国–北京/aliyun.com, 得到 未知数据/\n2400:3201::\t应为 中国–浙江/, 得到 x/\n"
       "2400:3201:1::\t应为 未知数据/, 得到 x/\nIPv6: 检查了6个地址段, 4个不符\n",
       "", 5, nullptr, true},
      {"no gazet6.dat: the IPv6 ranges unchecked", {"--data={D}/none/gazet.dat", "--verify={D}/v.ipdb"}, "",
       "IPv4: 检查了2个地址段, 0个不符\nIPv6: 没有IPv6数据, 未检查\n", "未能装载 {D}/none/gazet6.dat: 无法打开文件\n",
       0, nullptr, true},
  }, dir.path());
}

// gazet6.dat of the IPv6 ranges of an ipdb file at `out`: the one place
// that says how it is made.
ProcessResult makeGazet6(const std::string& ipdb, const std::string& out) {
  // Checks nothing itself: the caller has to look at the exit status before it uses `out`.
  return runProcess({gazetToolPath(), "-6", "-i", ipdb, "-o", out});
}

// The real 2026 edition: gazet.dat made by the tool, gazet6.dat made both by
// makeGazet6() and from the reader's IPv6 ranges; --verify finds every
// IPv4 and IPv6 range of the ipdb answered with its texts through both.
TEST(LookupCommandLine, TheRealIpdbVerifiesBothFamilies) {
  const std::string real = realIpdbPath();
  // An empty path stands for an edition that isn't on this machine.
  if (real.empty()) {
    GAZET_MISSING_NEED("the real ipdb edition has not been fetched (scripts/fetch-data.sh)");
  }
  TempDir dir;
  // One folder for each way of making gazet6.dat, so that each is found as the default beside its
  // own gazet.dat, without --data6.
  for (const char* folder : {"made", "reader"}) ::mkdir(dir.file(folder).c_str(), 0755);
  ProcessResult tool = runProcess({gazetToolPath(), "-i", real, "-o", dir.file("made/gazet.dat")},
                                  {dir.path(), kUtf8Console, ""});
  // An ASSERT, as everything below reads the file that the tool has just made.
  ASSERT_EQ(tool.exitCode, 0) << tool.out << tool.err;
  // A copy of the same IPv4 file, so a difference between the two runs can only come from the IPv6
  // side.
  writeFile(dir.file("reader/gazet.dat"), readFileBytes(dir.file("made/gazet.dat")));
  ProcessResult made = makeGazet6(real, dir.file("made/gazet6.dat"));
  ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
  {
    // The block frees the models of the whole edition before the lookups start.
    Model model;
    Model6 model6;
    PlaceDetails details;
    ASSERT_TRUE(readInputModels(real, &model, &model6, &details));
    writeGazet6(model6, dir.file("reader/gazet6.dat"));
  }
  // The summary of each run, from its IPv4 line to the end, kept for the comparison after the
  // loop.
  std::string counts[2];
  for (int k = 0; k < 2; ++k) {
    const std::string data = dir.file(k == 0 ? "made/gazet.dat" : "reader/gazet.dat");
    ProcessResult r = runProcess({gazetLookupPath(), "--data", data, "--verify", real}, {"", kUtf8Console, ""});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    // Whatever comes before the IPv4 summary is left out of the comparison.
    const size_t at = r.out.find("IPv4: 检查了");
    // Must stop the test: substr() throws when its start lies past the end of the text.
    ASSERT_NE(at, std::string::npos) << r.out;
    counts[k] = r.out.substr(at);
    // Wrong IPv6 answers would be listed between the two summaries, so the IPv6 line following
    // directly shows that there are none. The comma and blank before the 0 keep a count such as 10
    // from passing.
    EXPECT_NE(counts[k].find("个地址段, 0个不符\nIPv6: 检查了"), std::string::npos) << counts[k];
    const std::string kNoneWrong = "个地址段, 0个不符\n";
    // True only if the output ends with this text: the last place it is found must be its own
    // length before the end. Anything after the IPv6 summary fails the check.
    EXPECT_EQ(counts[k].rfind(kNoneWrong), counts[k].size() - kNoneWrong.size()) << counts[k];
  }
  // Both ways must also have checked the same number of ranges, which "0 wrong" alone would not
  // show.
  EXPECT_EQ(counts[0], counts[1]);
}

// Texts as the data may hold them: quotes and backslashes are escaped in
// JSON, control bytes in JSON's way there and in the tab form's own (a row
// never splits), bytes that are no GBK character become U+FFFD in UTF-8, and
// GBK bytes are otherwise kept, a second byte 0x5C ("\") included.
TEST(LookupCommandLine, TextsThatNeedEscapingOrAreNoGbk) {
  // Three ranges cover the whole IPv4 space, each with its own kind of awkward text: 0.x quotes, a
  // backslash and a stray byte, 1.x to 9.x control bytes and a GBK character ending in 0x5C, 10.x
  // and up a leading control byte. Being the last, the third also supplies the edition line of
  // --info.
  TempDir dir;
  QqwryBuilder b;
  // Tab, CR and LF are the bytes that would break a row of the tab form; ESC would start a
  // terminal sequence.
  const std::string kControls = "a\tb\r\nc\x1b[1m";
  const std::string kBackslashTrail = "\x95\\d";  // 昞 (95 5C), then d
  // 0xFF can't begin a GBK character, so it alone is replaced and the "y" after it stays. In the
  // last range "\x01" and "ctl" are separate literals, as "c" is a hex digit and would join the
  // escape.
  b.add(ip(0, 0, 0, 0), ip(0, 255, 255, 255), "say \"hi\" \\o/", "x\xFFy")
      .add(ip(1, 0, 0, 0), ip(9, 255, 255, 255), kControls, kBackslashTrail)
      .add(ip(10, 0, 0, 0), ip(255, 255, 255, 255), kBeijingGbk, "\x01" "ctl");
  writeFile(dir.file("q.dat"), b.build());
  // The lookups below read the converted g.dat, so the texts must survive the conversion as well
  // as the output.
  ASSERT_TRUE(convert(dir.file("q.dat"), dir.file("g.dat"), false));
  // The locale decides the encoding of the output: the same area comes out as the UTF-8 character
  // 昞 here and as its two GBK bytes, 95 5C, under kGbk.
  const char* kUtf8 = "LC_ALL=C.UTF-8";
  const char* kGbk = "LC_ALL=zh_CN.GBK";
  struct Case {
    const char* locale;
    // At least one is needed, as the trace below reads the first and the last.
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
  // Only a probe for the GBK row, made before any run; the object is freed again, since the child
  // process gets its locale by name through the environment.
  locale_t gbk = ::newlocale(LC_ALL_MASK, "zh_CN.GBK", locale_t(0));
  if (gbk == locale_t(0)) { GAZET_MISSING_NEED("no zh_CN.GBK locale here"); }
  ::freelocale(gbk);
  // Not run through checkRuns(), which fixes the locale to UTF-8. Here it changes from case to
  // case, and the texts hold no placeholders to fill.
  for (const Case& c : cases) {
    std::vector<std::string> argv = {gazetLookupPath(), "--data", dir.file("g.dat")};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(std::string(c.locale) + " " + c.args[0] + " " + c.args.back());
    ProcessResult r = runProcess(argv, {"", {c.locale}, ""});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Only the --info case asks for a part, as its output also holds lines not given here; the
    // others must match byte for byte.
    if (c.outIsPart) EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    else EXPECT_EQ(r.out, c.out);
  }
}

}  // namespace
}  // namespace gazet
