// Inputs the tool must refuse, run as a user runs it: damaged files (the
// path and "文件有损坏", exit status -1), headers that promise more than the
// file holds, a record area that gazet.dat cannot address, and an input
// that needs more memory than there is. Each refusal leaves an existing
// output as it was, and the larger ones are held to a bound on their peak
// memory (taken from the child's resource usage).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/address_sanitizer.h"
#include "common/coding.h"
#include "tests/kit/missing_need.h"
#include "tests/kit/qqwry_builder.h"
#include "tests/kit/run_process.h"
#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {

using B = QqwryBuilder;

const std::string kBanner = "gazet 0.2.2c\n";
const std::string kOldContent = "the output of an earlier run";

struct MeasuredRun {
  int exitCode = -1;
  int signal = 0;
  std::string out;
  uint64_t peakBytes = 0;  // the child's peak resident set
};

// Runs `argv` in `dir` with a UTF-8 console, standard output to a file.
MeasuredRun runMeasured(const std::vector<std::string>& argv, const TempDir& dir) {
  const std::string outPath = dir.file(".stdout");
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) != 0) _exit(126);
    int fd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) _exit(126);
    ::dup2(fd, 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    // Under AddressSanitizer the leak check at exit reads every page of
    // every block, reserved or not, and the peak would count them all as
    // the run's own. Leaks are checked by every other test.
    if (kAddressSanitized) {
      const char* options = ::getenv("ASAN_OPTIONS");
      const std::string withoutLeakCheck = std::string(options ? options : "") + ":detect_leaks=0";
      ::setenv("ASAN_OPTIONS", withoutLeakCheck.c_str(), 1);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    _exit(127);
  }
  MeasuredRun r;
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  r.peakBytes = uint64_t(usage.ru_maxrss) * 1024;
  r.out = readFile(outPath);
  ::unlink(outPath.c_str());
  return r;
}

// The peak of a run that reads nothing, for the bounds below.
uint64_t baselinePeak(const TempDir& dir) { return runMeasured({gazetToolPath(), "-h"}, dir).peakBytes; }

// A refusal may hold the input and a few times its size (its texts, their
// encoding, what the sanitizer build adds), never what a header promises.
constexpr uint64_t kPeakPerInputByte = 5;

std::vector<uint8_t> withU24(std::vector<uint8_t> bytes, size_t at, uint32_t v) {
  putU24(&bytes[at], v);
  return bytes;
}

// A small database whose second entry's record is the last bytes of the
// file, so that its fields can point past the end or be cut by it.
std::vector<uint8_t> tailRecordDatabase(const std::string& tail) {
  B b;
  b.add(0, 9, "CN", "BJ");
  uint32_t record = b.here() + 2 * 7;
  b.entry(10, record);
  std::vector<uint8_t> bytes = b.build();
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

TEST(Limits, DamagedInputsAreNamedAndRefusedInEveryMode) {
  const std::vector<uint8_t> good = B().add(0, 9, "CN", "BJ").add(10, 0xFFFFFFFF, "US", "").build();
  const uint32_t lastEntry = uint32_t(good.size() - 7);
  std::vector<uint8_t> cutIndex = good;
  cutIndex.pop_back();
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"five bytes", {8, 0, 0, 0, 15}},
      {"the last index entry cut by a byte", cutIndex},
      {"a record offset past the end", withU24(good, lastEntry + 4, uint32_t(good.size()))},
      {"a country redirect past the end",
       tailRecordDatabase(std::string("\x13\0\0\0\x02\xFF\xFF\xFF\0", 9))},
      {"a location redirect past the end", tailRecordDatabase(std::string("\x13\0\0\0\x01\xFF\xFF\x00", 8))},
      {"a text that runs to the end of the file", tailRecordDatabase(std::string("\x13\0\0\0CN\0BJ", 9))},
  };
  const struct {
    std::vector<std::string> options;
    std::string output;
  } modes[] = {{{}, "gazet.dat"}, {{"-l"}, "gazet.dat"}, {{"-g"}, "gbwry.dat"}, {{"-t"}, "ipdata.txt"}};
  for (const Case& c : cases) {
    for (const auto& m : modes) {
      SCOPED_TRACE(std::string(c.name) + ", " + m.output + (m.options.empty() ? "" : " " + m.options[0]));
      TempDir dir;
      writeFile(dir.file("in.dat"), c.bytes);
      writeFile(dir.file(m.output), kOldContent);
      std::vector<std::string> argv = {gazetToolPath(), "-i", "in.dat"};
      argv.insert(argv.end(), m.options.begin(), m.options.end());
      ProcessResult r = runProcess(argv, {dir.path(), {"LC_ALL=C.UTF-8"}, ""});
      EXPECT_EQ(r.exitCode, 255);
      EXPECT_EQ(r.signal, 0);
      EXPECT_EQ(r.out, kBanner + "in.dat文件有损坏\n");
      EXPECT_EQ(readFile(dir.file(m.output)), kOldContent);
      std::vector<std::string> names = {m.output, "in.dat"};
      std::sort(names.begin(), names.end());
      EXPECT_EQ(dir.entries(), names);
    }
  }
}

// The real database cut short by one byte (its header then promises one
// entry more than the file holds), and with a header whose index covers the
// whole file (1.6 million entries of records and texts read as entries).
// Refused without memory beyond the file's own.
TEST(Limits, HeadersPromisingMoreThanTheFileHolds) {
  std::string real = realDatabasePath();
  if (real.empty()) { GAZET_MISSING_NEED("real database not fetched"); }
  const std::vector<uint8_t> full = readFileBytes(real);
  std::vector<uint8_t> cut(full.begin(), full.end() - 1);
  std::vector<uint8_t> wholeIndex = full;
  const uint32_t last = getU32(&full[4]);
  putU32(&wholeIndex[0], 8 + (last - 8) % 7);
  TempDir dir;
  const uint64_t baseline = baselinePeak(dir);
  for (const auto& [name, bytes] :
       {std::pair{"cut by a byte", cut}, std::pair{"the whole file as index", wholeIndex}}) {
    SCOPED_TRACE(name);
    writeFile(dir.file("in.dat"), bytes);
    MeasuredRun r = runMeasured({gazetToolPath(), "-i", "in.dat"}, dir);
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.out.rfind(kBanner, 0), 0u);
    EXPECT_EQ(r.out.find("转换消耗"), std::string::npos) << r.out;
    EXPECT_LE(r.peakBytes, baseline + kPeakPerInputByte * bytes.size());
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.dat"});
  }
  writeFile(dir.file("in.dat"), cut);
  EXPECT_EQ(runMeasured({gazetToolPath(), "-i", "in.dat"}, dir).out, kBanner + "in.dat文件有损坏\n");
}

// A 32-bit size cannot count the file: it is refused before a byte is read
// (the file here is sparse: its 4 GiB take no room on the disk).
TEST(Limits, AnInputOf4GiBIsDamagedUnread) {
  TempDir dir;
  const std::string path = dir.file("in.dat");
  writeFile(path, B().add(0, 9, "CN", "").add(10, 0xFFFFFFFF, "US", "").build());
  ASSERT_EQ(::truncate(path.c_str(), off_t(1) << 32), 0);
  const uint64_t baseline = baselinePeak(dir);
  MeasuredRun r = runMeasured({gazetToolPath(), "-i", "in.dat", "-t"}, dir);
  EXPECT_EQ(r.exitCode, 255);
  EXPECT_EQ(r.out, kBanner + "in.dat文件有损坏\n");
  EXPECT_LE(r.peakBytes, baseline + (16u << 20));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.dat"});
}

// Two new texts of 8 MiB: the first record alone makes the record area
// larger than 24-bit offsets reach. Refused before packing, with the old
// file kept and no temporary file.
TEST(Limits, ARecordAreaOf16MiBIsRefused) {
  TempDir dir;
  const std::vector<uint8_t> input = B()
                                         .add(0, 99, std::string(8u << 20, 'c'), std::string(8u << 20, 'a'))
                                         .add(100, 0xFFFFFFFF, "IANA", "")
                                         .build();
  writeFile(dir.file("in.dat"), input);
  const uint64_t baseline = baselinePeak(dir);
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"-l"}}) {
    SCOPED_TRACE(options.empty() ? "plain" : "packed");
    writeFile(dir.file("gazet.dat"), kOldContent);
    std::vector<std::string> argv = {gazetToolPath(), "-i", "in.dat"};
    argv.insert(argv.end(), options.begin(), options.end());
    MeasuredRun r = runMeasured(argv, dir);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out.rfind(kBanner + "共有2条有效数据\n"
                          "记录区达到16777216字节,超出gazet.dat的24位偏移,未生成文件\n转换消耗", 0),
              0u)
        << r.out;
    EXPECT_EQ(r.out.find("LZMA"), std::string::npos);
    EXPECT_LE(r.peakBytes, baseline + kPeakPerInputByte * input.size());
    EXPECT_EQ(readFile(dir.file("gazet.dat")), kOldContent);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"gazet.dat", "in.dat"}));
  }
}

// Redirects into every position of one long text make a distinct text of
// each suffix: a file of 2 MB asks for 2 GB. Under an address-space limit
// the tool says it has no memory and exits 1, instead of aborting. (The
// sanitizer's runtime needs more address space than such a limit leaves.)
TEST(Limits, AnInputNeedingMoreMemoryThanThereIs) {
  if (kAddressSanitized) GTEST_SKIP() << "an address-space limit and the address sanitizer do not mix";
  if (::access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "no prlimit";
  B b;
  const uint32_t text = b.putText(std::string(100000, 'x'));
  for (uint32_t i = 0; i < 20000; ++i) {
    b.entry(i * 2, b.putRecord(i * 2, B::redirect(2, text + i) + B::text("")));
  }
  TempDir dir;
  writeFile(dir.file("in.dat"), b.build());
  writeFile(dir.file("ipdata.txt"), kOldContent);
  ProcessResult r = runProcess({"/usr/bin/prlimit", "--as=" + std::to_string(512u << 20), "--",
                                gazetToolPath(), "-i", "in.dat", "-t"},
                               {dir.path(), {"LC_ALL=C.UTF-8"}, ""});
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, kBanner + "无法分配内存\n");
  EXPECT_EQ(readFile(dir.file("ipdata.txt")), kOldContent);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.dat", "ipdata.txt"}));
}

}  // namespace
}  // namespace gazet
