// librarudideza.so as hosts use it: gazet-lookup copied into folders of its
// own, a Python host through ctypes, the tool's -f and -l runs, and
// gazet-lookup --verify over the real database.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <locale.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/console.h"
#include "tests/e2e/sample_gazet.h"
#include "tests/kit/missing_need.h"
#include "tests/kit/run_process.h"
#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {

// Three folders keep the cases apart: the host program, the library with a gazet.dat of its own,
// and scratch space for building samples. The first run has to come before the host folder gets
// its data, since it checks that the host fails although the library has a usable file beside it.
TEST(LibraryEndToEnd, DataIsLookedForNextToTheHostNotTheLibrary) {
  TempDir host, lib, scratch;
  copyExecutable(gazetLookupPath(), host.file("gazet-lookup"));
  copyExecutable(gazetLibraryPath(), lib.file("librarudideza.so"));
  writeSampleGazet(scratch, "library", lib.file("gazet.dat"));
  std::vector<std::string> env = {"LC_ALL=C.UTF-8", "LD_LIBRARY_PATH=" + lib.path()};

  // Nothing next to the host: one line on stderr naming the file, no answers.
  ProcessResult r = runProcess({host.file("gazet-lookup"), "1.2.3.4", "202.96.0.1"}, {"", env, ""});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "未能装载 " + host.file("gazet.dat") + ": 无法打开文件\n");
  EXPECT_EQ(r.out, "");

  // Data next to the host: its answers, in UTF-8 for a UTF-8 console.
  writeSampleGazet(scratch, "host", host.file("gazet.dat"));
  r = runProcess({host.file("gazet-lookup"), "1.2.3.4", "202.96.0.1", "8.8.8.8"}, {"", env, ""});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "1.2.3.4\tAU\tdns host\n202.96.0.1\t北京\t联通\n8.8.8.8\t未知数据\t\n");

  // And the library that answered is the one beside the other gazet.dat.
  std::vector<std::string> trace = env;
  // With this variable set, glibc's loader prints the path it resolved for each shared object and
  // exits before main. The rest of the environment stays as in the runs above, so the library is
  // found the same way.
  trace.push_back("LD_TRACE_LOADED_OBJECTS=1");
  r = runProcess({host.file("gazet-lookup")}, {"", trace, ""});
  EXPECT_NE(r.out.find(lib.file("librarudideza.so")), std::string::npos) << r.out;
}

TEST(LibraryEndToEnd, GbkConsoleGetsTheBytesOfTheFile) {
  // The locale is opened only to learn whether the system has it, and freed at once; the child
  // process picks its own through LC_ALL. Without it the child could not be expected to write GBK.
  locale_t gbk = newlocale(LC_ALL_MASK, "zh_CN.GBK", locale_t(0));
  if (gbk == locale_t(0)) { GAZET_MISSING_NEED("no zh_CN.GBK locale here"); }
  freelocale(gbk);
  TempDir dir, scratch;
  writeSampleGazet(scratch, "gbk", dir.file("gazet.dat"));
  ProcessResult r = runProcess({gazetLookupPath(), "--data", dir.file("gazet.dat"), "202.96.0.1"},
                               {"", {"LC_ALL=zh_CN.GBK"}, ""});
  EXPECT_EQ(r.out, "202.96.0.1\t" + kBeijingGbk + "\t" + kUnicomGbk + "\n");
  // --utf8 and JSON convert in any locale; messages stay in the locale's charset.
  for (const char* option : {"--utf8", "--format=json"}) {
    // The valid address gives output to look for in UTF-8, while "x", the second argument,
    // provokes a message on stderr. One run thus shows the two streams using different charsets.
    r = runProcess({gazetLookupPath(), "--data", dir.file("gazet.dat"), option, "202.96.0.1", "x"},
                   {"", {"LC_ALL=zh_CN.GBK"}, ""});
    EXPECT_NE(r.out.find("北京"), std::string::npos) << r.out;
    std::string gbkMessage;
    ASSERT_TRUE(utf8ToGbk("第2个IP参数: 不是IPv4地址: \"x\"\n", &gbkMessage));
    EXPECT_EQ(r.err, gbkMessage);
  }
}

// The host is copied to a folder without a gazet.dat, so an attempt at the default load would show
// up on stderr as it does in DataIsLookedForNextToTheHostNotTheLibrary.
TEST(LibraryEndToEnd, DataOptionLoadsOnlyThatFile) {
  TempDir dir, scratch;
  copyExecutable(gazetLookupPath(), dir.file("gazet-lookup"));
  writeSampleGazet(scratch, "given", scratch.file("given.dat"), true);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input, out;
  } cases[] = {
      {"arguments", {"1.2.3.4", "1.2.3.3"}, "", "1.2.3.4\tAU\tdns given\n1.2.3.3\tAU\t\n"},
      {"lines from stdin, CR LF and blank lines", {}, "1.2.3.4\r\n\n255.1.1.1\n0.0.0.9",
       "1.2.3.4\tAU\tdns given\n255.1.1.1\ttop\tgiven\n0.0.0.9\tIANA\treserved\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With no addresses in args the command line ends after --data and the addresses come from
    // stdin. In that case the blank line gives no output, the CR is not echoed, and the last
    // address is answered though no newline follows it.
    std::vector<std::string> argv = {dir.file("gazet-lookup"), "--data", scratch.file("given.dat")};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ProcessResult r = runProcess(argv, {"", kUtf8Console, c.input});
    EXPECT_EQ(r.exitCode, 0);
    // No gazet.dat next to the host, and no message: the default load never ran.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.out);
  }
  // A missing file is reported under the path given to --data, and nothing falls back to another
  // file.
  ProcessResult r = runProcess({dir.file("gazet-lookup"), "--data", scratch.file("none.dat"), "1.1.1.1"},
                               {"", kUtf8Console, ""});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "未能装载 " + scratch.file("none.dat") + ": 无法打开文件\n");
  EXPECT_EQ(r.out, "");
}

// Both samples have 7 ranges, but the sample's name is part of some texts, so data made from "a"
// and checked against "b" differs in 2 of them. Mismatches give exit status 5. A text discarded in
// conversion counts as a mismatch unless --discard names it again, which is the 1 in the last
// case.
TEST(LibraryEndToEnd, VerifyFindsWrongAnswers) {
  TempDir dir;
  writeFile(dir.file("a.dat"), sampleQqwry("a"));
  writeFile(dir.file("b.dat"), sampleQqwry("b"));
  ASSERT_TRUE(convert(dir.file("a.dat"), dir.file("plain.dat"), false));
  ASSERT_TRUE(convert(dir.file("a.dat"), dir.file("packed.dat"), true));
  ASSERT_TRUE(convert(dir.file("a.dat"), dir.file("discarded.dat"), false, "DISCARD"));
  struct Case {
    const char* name;
    std::string data, qqwry;
    std::vector<std::string> extra;
    int exitCode;
    std::string lastLine;
  } cases[] = {
      {"plain", "plain.dat", "a.dat", {}, 0, "检查了7个地址段, 0个不符\n"},
      {"packed", "packed.dat", "a.dat", {}, 0, "检查了7个地址段, 0个不符\n"},
      {"other database", "plain.dat", "b.dat", {}, 5, "检查了7个地址段, 2个不符\n"},
      {"discarded text", "discarded.dat", "a.dat", {"--discard", "DISCARD"}, 0,
       "检查了7个地址段, 0个不符\n"},
      {"discard not repeated", "discarded.dat", "a.dat", {}, 5, "检查了7个地址段, 1个不符\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> argv = {gazetLookupPath(), "--data", dir.file(c.data), "--verify",
                                     dir.file(c.qqwry)};
    argv.insert(argv.end(), c.extra.begin(), c.extra.end());
    ProcessResult r = runProcess(argv, {"", kUtf8Console, ""});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
    // Checked first because the subtraction below is unsigned: with output shorter than the
    // expected line it would wrap and substr would throw. Only the end is compared, so other lines
    // may come before the count.
    ASSERT_GE(r.out.size(), c.lastLine.size());
    EXPECT_EQ(r.out.substr(r.out.size() - c.lastLine.size()), c.lastLine) << r.out;
  }
}

// The comparison is for equality, so a symbol that leaks out fails the test just as a missing one
// does. A function added to the library's interface must be added to this list.
TEST(LibraryEndToEnd, ExportsNothingButItsFunctions) {
  // --defined-only matters to the parsing below: undefined symbols have no address column, and one
  // of them would shift the reading in threes.
  ProcessResult r = runProcess({"/usr/bin/nm", "-D", "--defined-only", gazetLibraryPath()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::set<std::string> names;
  std::istringstream lines(r.out);
  std::string address, type, name;
  while (lines >> address >> type >> name) names.insert(name);
  EXPECT_EQ(names, (std::set<std::string>{
                       "DateTime", "GetAddressInt", "IPCount", "Reload", "ReloadFrom", "_GetAddress",
                       "gazet_open", "gazet_open_bytes", "gazet_close", "gazet_lookup",
                       "gazet_lookup_text", "gazet_lookup_many", "gazet_get_info",
                       "gazet_lookup_with", "gazet_lookup_many_with",
                       "gazet_status_text", "gazet_status_text_gbk", "gazet_version",
                       // IPv6
                       "gazet_combine", "gazet_families", "gazet_get_info6", "gazet_lookup6",
                       "gazet_lookup6_many", "gazet_lookup_text6"}));
}

constexpr char kPythonHost[] = R"(
import ctypes, sys

class LocationResult(ctypes.Structure):
    _fields_ = [("country", ctypes.c_char_p), ("area", ctypes.c_char_p)]

lib = ctypes.CDLL(sys.argv[1])
lib.ReloadFrom.argtypes = [ctypes.c_char_p]
lib.ReloadFrom.restype = ctypes.c_bool
lib._GetAddress.argtypes = [ctypes.c_char_p]
lib._GetAddress.restype = ctypes.POINTER(LocationResult)
lib.GetAddressInt.argtypes = [ctypes.c_uint32]
lib.GetAddressInt.restype = ctypes.POINTER(LocationResult)
lib.IPCount.restype = ctypes.c_uint32
lib.DateTime.restype = ctypes.c_char_p

print(lib.ReloadFrom(sys.argv[2].encode()))
r = lib._GetAddress(b"202.96.0.1").contents
print(r.country.decode("gbk"), r.area.decode("gbk"))
r = lib.GetAddressInt((1 << 24) | (2 << 16) | (3 << 8) | 4).contents
print(r.country.decode("gbk"), r.area.decode("gbk"))
print(lib.IPCount(), len(lib.DateTime()))
print(lib.ReloadFrom(b"/nonexistent/gazet.dat"), lib.IPCount())
)";

TEST(LibraryEndToEnd, PythonHostThroughCtypes) {
  TempDir dir;
  writeSampleGazet(dir, "python", dir.file("gazet.dat"), true);
  writeFile(dir.file("host.py"), std::string(kPythonHost));
  std::vector<std::string> env = hostEnvironment(kUtf8Console);
  ProcessResult r = runProcess({GAZET_PYTHON, dir.file("host.py"), gazetLibraryPath(),
                                dir.file("gazet.dat")},
                               {"", env, ""});
  // Must precede the exit status check, so that a machine without the interpreter skips the test
  // instead of failing it.
  if (r.exitCode == 127) GTEST_SKIP() << "no python3";
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The sample's 7 ranges and a 19-byte date text come from the loaded file. The final "False 0"
  // shows that a failed ReloadFrom leaves no data loaded, rather than keeping the earlier
  // database.
  EXPECT_EQ(r.out, "True\n北京 联通\nAU dns python\n7 19\nFalse 0\n");
  EXPECT_EQ(r.err, "无法打开文件: /nonexistent/gazet.dat\n");
}

// The tool runs in a folder other than its own, so a library written relative to the working
// directory, or to the -o name, would appear in workDir. The old file in toolDir must be replaced
// completely.
TEST(LibraryEndToEnd, ToolWritesTheLibraryNextToItself) {
  TempDir toolDir, workDir;
  copyExecutable(gazetToolPath(), toolDir.file("gazet"));
  writeFile(toolDir.file("librarudideza.so"), std::string("an older library"));
  ProcessResult r = runProcess({toolDir.file("gazet"), "-f", "-o", "elsewhere.so"},
                               {workDir.path(), kUtf8Console, ""});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  std::vector<uint8_t> built = readFileBytes(gazetLibraryPath());
  EXPECT_EQ(readFileBytes(toolDir.file("librarudideza.so")), built);
  EXPECT_TRUE(workDir.entries().empty());
  // The size is in whole KB, rounded down by integer division: 2047 bytes would print as 1KB.
  std::string line = "成功生成了librarudideza.so  共" + std::to_string(built.size() / 1024) + "KB\n";
  EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("转换消耗"), std::string::npos);

  // The written library works: a host next to it with its data.
  TempDir scratch;
  copyExecutable(gazetLookupPath(), toolDir.file("gazet-lookup"));
  writeSampleGazet(scratch, "written", toolDir.file("gazet.dat"));
  r = runProcess({toolDir.file("gazet-lookup"), "1.2.3.4"},
                 {"", {"LC_ALL=C.UTF-8", "LD_LIBRARY_PATH=" + toolDir.path()}, ""});
  EXPECT_EQ(r.out, "1.2.3.4\tAU\tdns written\n");
}

// Each pass converts the real database in a fresh folder, once plain and once with -l, then checks
// the result against the very file it was made from.
TEST(LibraryEndToEnd, RealDatabaseVerifiesPlainAndPacked) {
  std::string real = realDatabasePath();
  if (real.empty()) { GAZET_MISSING_NEED("real database not fetched"); }
  for (bool lzma : {false, true}) {
    SCOPED_TRACE(lzma ? "packed" : "plain");
    TempDir dir;
    std::vector<std::string> argv = {gazetToolPath(), "-i", real, "-o", dir.file("gazet.dat")};
    if (lzma) argv.push_back("-l");
    ProcessResult made = runProcess(argv, {"", kUtf8Console, ""});
    ASSERT_EQ(made.exitCode, 0) << made.out;
    ProcessResult r = runProcess(
        {gazetLookupPath(), "--data", dir.file("gazet.dat"), "--verify", real}, {"", kUtf8Console, ""});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // The number of ranges is left out because it depends on the database. The comma and space
    // before the 0 keep a count such as 10 mismatches from matching.
    EXPECT_NE(r.out.find("个地址段, 0个不符\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
}  // namespace gazet
