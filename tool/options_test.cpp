/*
 * Checks how parseOptions turns a command line into run settings and what it prints meanwhile. The
 * tests run tables of argument lists, each with the program name put in front, and compare the
 * settings, the printed text, the false result or the exception. A UTF-8 console scope is set
 * ahead of the output capture, since the expected lines are UTF-8 literals. The line with the
 * run's duration is checked here too.
 */
#include "tool/options.h"

#include <gtest/gtest.h>

#include <boost/program_options/errors.hpp>
#include <string>
#include <vector>

#include "common/console.h"
#include "tests/kit/captured_stdout.h"
#include "tests/kit/console_charset_scope.h"
#include "tool/driver.h"

namespace gazet {
namespace {

struct Parsed {
  RunSettings settings;
  std::string printed;
};

// For command lines that are accepted: a false result is recorded as a failure, but the settings
// and the text are still returned. The arguments come by value, so putting the program name in
// front leaves the caller's table alone.
Parsed parse(std::vector<const char*> args) {
  ConsoleCharsetScope utf8Console(ConsoleCharset::kUtf8);
  args.insert(args.begin(), "gazet");
  Parsed p;
  CapturedStdout capture;
  EXPECT_TRUE(parseOptions(int(args.size()), args.data(), &p.settings));
  p.printed = capture.take();
  return p;
}

// The work a run does, as one letter: z gazet.dat, g gbwry.dat, t text,
// m MaxMind DB, f library, - nothing.
char workOf(const RunSettings& s) {
  // The flags add up as 0 or 1. writeGazet starts out true, so a parser that sets writeText
  // without clearing it gives 1 + 1 = 2 and '?', which no case expects.
  int selected = s.writeGazet + s.writeGbwry + s.writeText + s.writeMmdb + s.writeLibrary;
  if (selected > 1) return '?';
  if (s.writeGazet) return 'z';
  if (s.writeGbwry) return 'g';
  if (s.writeText) return 't';
  if (s.writeMmdb) return 'm';
  if (s.writeLibrary) return 'f';
  return '-';
}

// The rows fix the precedence: -f wins over -g, -t and -m, -g over -t, and -t over -m, in whatever
// order they are given. Options that do not bear on the chosen work are dropped: -l counts for
// gazet.dat alone, and -f clears the -d text and the timing. With -g, an output named exactly
// gazet.dat becomes gbwry.dat while ./gazet.dat is kept, so the name is compared as text.
TEST(ParseOptionsTest, SelectsOneWorkAndItsOutput) {
  const std::string hint = "使用\"gazet -h\"命令可查看更多选项\n";
  struct Case {
    std::vector<const char*> args;
    char work;
    bool lzma;
    bool timing;
    std::string input, output, discard;
    std::string printed;
  } cases[] = {
      {{}, 'z', false, true, "qqwry.dat", "gazet.dat", "", hint},
      {{"-l"}, 'z', true, true, "qqwry.dat", "gazet.dat", "", ""},
      {{"--lzma", "-o", "x.dat"}, 'z', true, true, "qqwry.dat", "x.dat", "", ""},
      {{"-g"}, 'g', false, true, "qqwry.dat", "gbwry.dat", "", ""},
      {{"-g", "-o", "gazet.dat"}, 'g', false, true, "qqwry.dat", "gbwry.dat", "", ""},
      {{"-g", "--output=./gazet.dat"}, 'g', false, true, "qqwry.dat", "./gazet.dat", "", ""},
      {{"--gbwry", "-t", "-l"}, 'g', false, true, "qqwry.dat", "gbwry.dat", "", ""},
      {{"-t"}, 't', false, true, "qqwry.dat", "ipdata.txt", "", ""},
      {{"-l", "--text"}, 't', false, true, "qqwry.dat", "ipdata.txt", "", ""},
      {{"-t", "-o", "list.txt", "-i", "other.dat"}, 't', false, true, "other.dat", "list.txt", "", ""},
      {{"-d", "IANA", "-t"}, 't', false, true, "qqwry.dat", "ipdata.txt", "IANA", ""},
      {{"--discard", " IANA "}, 'z', false, true, "qqwry.dat", "gazet.dat", " IANA ", ""},
      {{"-f", "-d", "IANA", "-g", "-t", "-l"}, 'f', false, false, "qqwry.dat", "gazet.dat", "", ""},
      {{"--rarudideza", "-o", "x"}, 'f', false, false, "qqwry.dat", "x", "", ""},
      {{"-m", "-l"}, 'm', false, true, "qqwry.dat", "gazet.mmdb", "", ""},
      {{"--mmdb", "-o", "x.mmdb"}, 'm', false, true, "qqwry.dat", "x.mmdb", "", ""},
      {{"-m", "-t"}, 't', false, true, "qqwry.dat", "ipdata.txt", "", ""},
      {{"-f", "-m"}, 'f', false, false, "qqwry.dat", "gazet.dat", "", ""},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const char* a : c.args) name += std::string(a) + " ";
    Parsed p = parse(c.args);
    EXPECT_EQ(workOf(p.settings), c.work) << name;
    EXPECT_EQ(p.settings.useLzma, c.lzma) << name;
    EXPECT_EQ(p.settings.printTiming, c.timing) << name;
    EXPECT_EQ(p.settings.inputPath, c.input) << name;
    EXPECT_EQ(p.settings.outputPath, c.output) << name;
    EXPECT_EQ(p.settings.discardText, c.discard) << name;
    EXPECT_EQ(p.printed, c.printed) << name;
  }
}

// -6 turns gazet.dat and the listing into their IPv6 forms, is ignored as
// every conversion option is beside -f, and is refused beside the outputs
// that have no IPv6 form of their own.
TEST(ParseOptionsTest, Ipv6SelectsTheIpv6FormOrIsRefused) {
  const std::string noGbwry = "-6不能与-g同用: gbwry.dat格式只容纳IPv4数据\n";
  const std::string noMmdb = "-6不能与-m同用: 由ipdb输入生成的MaxMind DB文件本已含IPv6数据\n";
  // A refusal depends on the work that wins, not on the options merely present: -6 -m -t is
  // accepted because -t wins, -6 -g -t is refused because -g does. The name gazet.dat turns into
  // gazet6.dat even when given with -o; v6.dat stays.
  struct Case {
    std::vector<const char*> args;
    bool accepted;
    char work;
    bool ipv6, lzma;
    std::string output, printed;
  } cases[] = {
      {{"-6"}, true, 'z', true, false, "gazet6.dat", ""},
      {{"--ipv6", "-l"}, true, 'z', true, true, "gazet6.dat", ""},
      {{"-6", "-o", "gazet.dat"}, true, 'z', true, false, "gazet6.dat", ""},
      {{"-6", "-o", "v6.dat"}, true, 'z', true, false, "v6.dat", ""},
      {{"-t", "-6"}, true, 't', true, false, "ipdata6.txt", ""},
      {{"-6", "-t", "-l", "-o", "x.txt"}, true, 't', true, false, "x.txt", ""},
      {{"-6", "-m", "-t"}, true, 't', true, false, "ipdata6.txt", ""},  // -t wins over -m
      {{"-f", "-6"}, true, 'f', false, false, "gazet.dat", ""},
      {{"-6", "-g"}, false, '-', false, false, "", noGbwry},
      {{"-6", "-g", "-t"}, false, '-', false, false, "", noGbwry},
      {{"-m", "--ipv6"}, false, '-', false, false, "", noMmdb},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const char* a : c.args) name += std::string(a) + " ";
    ConsoleCharsetScope utf8Console(ConsoleCharset::kUtf8);
    std::vector<const char*> argv = c.args;
    argv.insert(argv.begin(), "gazet");
    RunSettings s;
    CapturedStdout capture;
    EXPECT_EQ(parseOptions(int(argv.size()), argv.data(), &s), c.accepted) << name;
    EXPECT_EQ(capture.take(), c.printed) << name;
    if (!c.accepted) continue;
    EXPECT_EQ(workOf(s), c.work) << name;
    EXPECT_EQ(s.ipv6, c.ipv6) << name;
    EXPECT_EQ(s.useLzma, c.lzma) << name;
    EXPECT_EQ(s.outputPath, c.output) << name;
    // requestedOutputPath gets the same arguments and has to agree with the settings, except under
    // -f: there outputPath holds gazet.dat, but no conversion writes it, so the answer is empty.
    EXPECT_EQ(requestedOutputPath(int(argv.size()), argv.data()), c.work == 'f' ? "" : c.output) << name;
  }
}

TEST(ParseOptionsTest, HelpAndVersionEndTheRunAfterPrinting) {
  struct Case {
    std::vector<const char*> args;
    const char* startsWith;
  } cases[] = {
      {{"-h"}, "使用说明:\n  -i [ --input ] arg (=qqwry.dat)"},
      {{"--help", "-v", "-g"}, "使用说明:\n"},
      {{"-v"}, "gazet 0.2.2c"},
      {{"--ver", "-g", "-t"}, "gazet 0.2.2c"},
  };
  for (const Case& c : cases) {
    Parsed p = parse(c.args);
    // No work is selected, so even writeGazet's default of true must have been cleared.
    EXPECT_EQ(workOf(p.settings), '-') << c.args[0];
    EXPECT_FALSE(p.settings.printTiming) << c.args[0];
    EXPECT_TRUE(p.settings.inputPath.empty()) << c.args[0];
    // rfind from position 0 can match at the very start alone, so this is a prefix test: the
    // result is 0 or npos.
    EXPECT_EQ(p.printed.rfind(c.startsWith, 0), 0u) << p.printed;
  }
  std::string version = parse({"-v"}).printed;
  EXPECT_NE(version.find("\n本程序使用了以下程序库:\nBoost (ver:1."), std::string::npos) << version;
  EXPECT_NE(version.find(")\nLZMA (ver:5."), std::string::npos) << version;
}

TEST(ParseOptionsTest, RejectedCommandLinesThrowTheLibrarysError) {
  // In turn: an unknown long name, an unknown letter, a missing value, a single-value option given
  // twice, and a value for a switch.
  const std::vector<std::vector<const char*>> cases = {
      {"--bogus"}, {"-x"}, {"-i"}, {"-i", "a", "-i", "b"}, {"--text=yes"},
  };
  for (const auto& args : cases) {
    RunSettings settings;
    std::vector<const char*> argv = args;
    argv.insert(argv.begin(), "gazet");
    // EXPECT_THROW also accepts classes derived from the named one, so the library's more specific
    // errors pass.
    EXPECT_THROW(parseOptions(int(argv.size()), argv.data(), &settings),
                 boost::program_options::error)
        << args[0];
  }
}

TEST(ParseOptionsTest, AWordThatIsNoOptionIsRejectedByName) {
  struct Case {
    std::vector<const char*> args;
    // The first stray word, the one the message has to name. After "--" the library takes
    // everything as plain words, so even -l is stray there.
    const char* word;
  } cases[] = {
      {{"qqwry.dat", "out.dat"}, "qqwry.dat"},
      {{"-i", "db.dat", "extra-word"}, "extra-word"},
      {{"-t", "--", "-l"}, "-l"},
      {{"-h", "stray"}, "stray"},  // checked before anything is acted on
  };
  for (const Case& c : cases) {
    ConsoleCharsetScope utf8Console(ConsoleCharset::kUtf8);
    std::vector<const char*> argv = c.args;
    argv.insert(argv.begin(), "gazet");
    RunSettings settings;
    CapturedStdout capture;
    bool ok = parseOptions(int(argv.size()), argv.data(), &settings);
    std::string printed = capture.take();
    EXPECT_FALSE(ok) << c.word;
    EXPECT_EQ(printed, std::string("无法识别的参数 ") + c.word + "\n使用\"gazet -h\"命令可查看更多选项\n");
  }
}

TEST(TimingLineTest, PrintsSecondsOfTheTickDifference) {
  ConsoleCharsetScope utf8Console(ConsoleCharset::kUtf8);
  struct Case {
    // Ticks in milliseconds, subtracted modulo 2^32. In the last row start is 500 below the wrap
    // and now is 500 past it, so the difference is 1000, or 1 second. In the row before, 123463 -
    // 7 = 123456 gives 123.456.
    uint32_t start, now;
    const char* seconds;
  } cases[] = {
      {100, 100, "0"},
      {0, 1, "0.001"},
      {0, 1500, "1.5"},
      {7, 123463, "123.456"},
      {0xFFFFFE0C, 0x000001F4, "1"},  // the counter wrapped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(timingLine(c.start, c.now), std::string("转换消耗") + c.seconds + "秒") << c.seconds;
  }
}

}  // namespace
}  // namespace gazet
