// Faults while the tool writes its output: a folder it may not write to, a
// file-size limit that stops the write part way, and the process ended by a
// signal or killed while it writes. An existing output file keeps its
// content (or, after a kill, is the whole new file); a run that lives on
// names the path in its message, exits 1 and leaves no temporary file
// behind, and so does a run that a signal ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "gazetfmt/gazet_format.h"
#include "tests/kit/qqwry_builder.h"
#include "tests/kit/run_process.h"
#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {

const std::vector<std::string> kUtf8Console = {"LC_ALL=C.UTF-8"};
const std::string kOldContent = "the output of an earlier run";
const std::string kLibraryFailure =
    "生成librarudideza.so时出现错误,请关闭正在调用librarudideza.so的程序. (Permission denied)\n";

// One of the tool's outputs: its options, its default name and the line
// that starts its message when the file cannot be created.
struct Mode {
  const char* name;
  std::vector<std::string> options;
  std::string output;
  std::string cannotCreate;
};

const Mode kModes[] = {
    {"gazet.dat", {}, "gazet.dat", "无法打开"},
    {"gazet.dat packed", {"-l"}, "gazet.dat", "无法打开"},
    {"gbwry.dat", {"-g"}, "gbwry.dat", "无法生成"},
    {"listing", {"-t"}, "ipdata.txt", "无法生成"},
};

// Large enough that every output is longer than the size limit below, and
// with repeated texts so that packing gains.
std::vector<uint8_t> smallDatabase() {
  QqwryBuilder b;
  const char* places[][2] = {{"CN", "Beijing"}, {"US", "CZ88.NET"}, {"CN", "Shanghai"}, {"JP", ""}};
  for (uint32_t i = 0; i < 40; ++i) b.add(i << 24, (i << 24) + 0xFFFFFF, places[i % 4][0], places[i % 4][1]);
  b.add(40u << 24, 0xFFFFFFFF, "IANA", "");
  return b.build();
}

std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

bool isTemporaryOf(const std::string& name, const std::string& output) {
  return name.rfind("." + output + ".tmp-", 0) == 0;
}

// Root writes into any folder, so as root the tool runs as nobody; empty
// when that is needed and not possible.
bool unprivilegedPrefix(std::vector<std::string>* prefix) {
  prefix->clear();
  if (::geteuid() != 0) return true;
  if (::access("/usr/bin/setpriv", X_OK) != 0) return false;
  *prefix = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  return true;
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(WriteFaults, AFolderThatCannotBeWrittenKeepsItsFile) {
  std::vector<std::string> prefix;
  if (!unprivilegedPrefix(&prefix)) GTEST_SKIP() << "setpriv is needed to drop root";
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  writeFile(dir.file("qqwry.dat"), smallDatabase());
  ::chmod(dir.file("qqwry.dat").c_str(), 0644);
  for (const Mode& m : kModes) {
    SCOPED_TRACE(m.name);
    const std::string folder = "locked-" + std::to_string(&m - kModes);
    const std::string locked = dir.file(folder);
    std::filesystem::create_directory(locked);
    writeFile(locked + "/" + m.output, kOldContent);
    ::chmod((locked + "/" + m.output).c_str(), 0666);
    ::chmod(locked.c_str(), 0555);
    const std::string out = folder + "/" + m.output;
    ProcessResult r = runProcess(concat(prefix, concat({gazetToolPath(), "-o", out}, m.options)),
                                 {dir.path(), kUtf8Console, ""});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("条有效数据\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n" + m.cannotCreate + out + " (Permission denied)\n"), std::string::npos) << r.out;
    EXPECT_EQ(readFile(locked + "/" + m.output), kOldContent);
    EXPECT_EQ(namesIn(locked), std::vector<std::string>{m.output});
    ::chmod(locked.c_str(), 0755);
  }

  // The library goes next to the tool, whose folder is locked here.
  TempDir toolDir;
  copyExecutable(gazetToolPath(), toolDir.file("gazet"));
  writeFile(toolDir.file("librarudideza.so"), kOldContent);
  ::chmod(toolDir.file("librarudideza.so").c_str(), 0666);
  ::chmod(toolDir.path().c_str(), 0555);
  ProcessResult r = runProcess(concat(prefix, {toolDir.file("gazet"), "-f"}), {dir.path(), kUtf8Console, ""});
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_EQ(r.out, "gazet 0.2.2c\n" + kLibraryFailure);
  EXPECT_EQ(readFile(toolDir.file("librarudideza.so")), kOldContent);
  EXPECT_EQ(namesIn(toolDir.path()), (std::vector<std::string>{"gazet", "librarudideza.so"}));
  ::chmod(toolDir.path().c_str(), 0755);
}

// The tool under a file-size limit of `limit` bytes with SIGXFSZ ignored
// (an ignored signal stays ignored across exec), so that a write past the
// limit fails with EFBIG instead of killing the process.
ProcessResult runLimited(size_t limit, const std::vector<std::string>& argv, const std::string& dir) {
  return runProcess(concat({"/bin/sh", "-c", "trap '' XFSZ; exec /usr/bin/prlimit --fsize=" +
                                                 std::to_string(limit) + " -- \"$@\"",
                            "sh"},
                           argv),
                    {dir, kUtf8Console, ""});
}

TEST(WriteFaults, AFileSizeLimitStopsTheWritePartWay) {
  if (::access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "no prlimit";
  constexpr size_t kLimit = 100;
  TempDir dir;
  writeFile(dir.file("qqwry.dat"), smallDatabase());
  for (const Mode& m : kModes) {
    SCOPED_TRACE(m.name);
    const std::string out = dir.file(m.output);
    // Unlimited, the output is longer than the limit.
    ProcessResult whole = runProcess(concat({gazetToolPath(), "-o", out}, m.options), {dir.path(), kUtf8Console, ""});
    ASSERT_EQ(whole.exitCode, 0) << whole.out;
    ASSERT_GT(readFileBytes(out).size(), kLimit);

    writeFile(out, kOldContent);
    ProcessResult r = runLimited(kLimit, concat({gazetToolPath(), "-o", out}, m.options), dir.path());
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("\n写入失败: " + out + " ("), std::string::npos) << r.out;
    EXPECT_EQ(readFile(out), kOldContent);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{m.output, "qqwry.dat"}));
    std::filesystem::remove(out);
  }

  TempDir toolDir;
  copyExecutable(gazetToolPath(), toolDir.file("gazet"));
  writeFile(toolDir.file("librarudideza.so"), kOldContent);
  ProcessResult r = runLimited(kLimit, {toolDir.file("gazet"), "-f"}, dir.path());
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("写入失败: " + toolDir.file("librarudideza.so") + " ("), std::string::npos)
      << r.out;
  EXPECT_EQ(readFile(toolDir.file("librarudideza.so")), kOldContent);
  EXPECT_EQ(namesIn(toolDir.path()), (std::vector<std::string>{"gazet", "librarudideza.so"}));
}

// A pipe (as a device like /dev/null) cannot be replaced by renaming a
// file over it without putting a plain file in its place: it is written
// through. The reading end is opened first, without waiting, and the
// listing fits in the pipe's buffer.
TEST(WriteFaults, APipeAsTheOutputIsWrittenThrough) {
  TempDir dir;
  writeFile(dir.file("qqwry.dat"), smallDatabase());
  const std::string pipe = dir.file("listing.pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ProcessResult r = runProcess({gazetToolPath(), "-t", "-o", pipe}, {dir.path(), kUtf8Console, ""});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  std::string received;
  char buf[4096];
  for (ssize_t n; (n = ::read(reader, buf, sizeof buf)) > 0;) received.append(buf, size_t(n));
  ::close(reader);
  ProcessResult file = runProcess({gazetToolPath(), "-t", "-o", dir.file("ipdata.txt")},
                                  {dir.path(), kUtf8Console, ""});
  ASSERT_EQ(file.exitCode, 0);
  EXPECT_EQ(received, readFile(dir.file("ipdata.txt")));
  struct stat st {};
  ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"ipdata.txt", "listing.pipe", "qqwry.dat"}));
}

bool hasTemporaryOf(const std::string& dir, const std::string& output) {
  for (const std::string& name : namesIn(dir)) {
    if (isTemporaryOf(name, output)) return true;
  }
  return false;
}

// Starts the tool with its output thrown away and kills it `delay` after
// it started, or, with `output` given, `delay` after the temporary file of
// that output appeared (if it ends before, it is not killed).
void runAndKill(const std::vector<std::string>& argv, const std::string& dir,
                std::chrono::microseconds delay, const std::string& output = "") {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) _exit(126);
    FILE* null = std::fopen("/dev/null", "w");
    if (null) {
      ::dup2(fileno(null), 1);
      ::dup2(fileno(null), 2);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (!output.empty()) {
    while (!hasTemporaryOf(dir, output)) {
      if (::waitpid(pid, &status, WNOHANG) == pid) return;
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  }
  std::this_thread::sleep_for(delay);
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Many ranges and places, so that the outputs take a while to write.
std::vector<uint8_t> largeDatabase() {
  QqwryBuilder b;
  std::vector<std::string> countries, areas;
  for (int i = 0; i < 60; ++i) countries.push_back("country-" + std::to_string(i));
  for (int i = 0; i < 300; ++i) areas.push_back("area of some length " + std::to_string(i));
  constexpr uint32_t kEntries = 80000;
  for (uint32_t i = 0; i < kEntries; ++i) {
    uint32_t start = i * 1000;
    uint32_t end = i + 1 == kEntries ? 0xFFFFFFFF : start + 999;
    b.add(start, end, countries[(i * 7 + i / 11) % 60], areas[(i * 13 + i / 5) % 300]);
  }
  return b.build();
}

// A gazet.dat that is whole: its size is the one its header declares and
// its seal matches.
bool wholeGazetFile(const std::vector<uint8_t>& file) {
  GazetHeader h;
  if (!GazetHeader::decodeFrom(ByteSpan(file), &h)) return false;
  uint64_t size = h.isPacked() ? kGazetHeaderSize + uint64_t(h.packedLength)
                               : h.detailIndexOffset + kIndexEntrySize * indexEntryCount(h.detailIndexLast);
  return file.size() == size && imageChecksum(ByteSpan(file)) == h.checksum;
}

// Kills the tool at random moments: of its whole run, and of its writing
// (after its temporary file appeared). After each kill the output holds the
// old content or the whole new one, and at most the temporary file lies
// beside it.
void killWhileWriting(const Mode& m) {
  TempDir dir;
  writeFile(dir.file("qqwry.dat"), largeDatabase());
  const std::vector<std::string> argv = concat({gazetToolPath(), "-o", m.output}, m.options);
  const auto begin = std::chrono::steady_clock::now();
  ProcessResult whole = runProcess(argv, {dir.path(), kUtf8Console, ""});
  const int64_t took = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - begin).count();
  ASSERT_EQ(whole.exitCode, 0) << whole.out;
  const std::vector<uint8_t> complete = readFileBytes(dir.file(m.output));
  ASSERT_TRUE(m.output == "ipdata.txt" || wholeGazetFile(complete));

  std::mt19937 rng(20240611);
  int kept = 0, replaced = 0, temporaryLeft = 0;
  for (int attempt = 0; attempt < 8; ++attempt) {
    SCOPED_TRACE(attempt);
    writeFile(dir.file(m.output), kOldContent);
    if (attempt % 2 == 0) {
      runAndKill(argv, dir.path(), std::chrono::microseconds(took * int64_t(rng() % 1000) / 1000));
    } else {
      runAndKill(argv, dir.path(), std::chrono::microseconds(rng() % 2000), m.output);
    }
    const std::vector<uint8_t> now = readFileBytes(dir.file(m.output));
    if (now == std::vector<uint8_t>(kOldContent.begin(), kOldContent.end())) {
      ++kept;
    } else if (m.output == "ipdata.txt") {
      ASSERT_EQ(now, complete) << "a listing that is neither the old nor the whole new one";
      ++replaced;
    } else {
      ASSERT_TRUE(wholeGazetFile(now)) << "a gazet.dat that is neither the old nor a whole new one";
      ++replaced;
    }
    for (const std::string& name : namesIn(dir.path())) {
      if (name == "qqwry.dat" || name == m.output) continue;
      ASSERT_TRUE(isTemporaryOf(name, m.output)) << name;
      ++temporaryLeft;
      std::filesystem::remove(dir.file(name));
    }
  }
  ::testing::Test::RecordProperty("kept", kept);
  ::testing::Test::RecordProperty("replaced", replaced);
  ::testing::Test::RecordProperty("temporaryLeft", temporaryLeft);
}

TEST(WriteFaults, KilledWhileWritingTheListing) { killWhileWriting(kModes[3]); }
TEST(WriteFaults, KilledWhileWritingGazetDat) { killWhileWriting(kModes[0]); }

// Starts the tool in `dir` (its output thrown away, the signals at their
// default actions) and holds it (SIGSTOP) as soon as the temporary file of
// `output` appears; if the file is still there, the write is under way:
// `signal` is sent and the tool let go. Returns whether it was caught so,
// and its wait status.
bool signalWhileWriting(const std::vector<std::string>& argv, const std::string& dir,
                        const std::string& output, int signal, int* status) {
  int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch < 0 || ::inotify_add_watch(watch, dir.c_str(), IN_CREATE) < 0) return false;
  pid_t pid = ::fork();
  if (pid == 0) {
    for (int s : {SIGINT, SIGTERM, SIGHUP}) ::signal(s, SIG_DFL);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    if (::chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    _exit(127);
  }
  std::string temporary;
  alignas(inotify_event) char events[4096];
  while (temporary.empty() && ::waitpid(pid, status, WNOHANG) == 0) {
    pollfd ready{watch, POLLIN, 0};
    ::poll(&ready, 1, 10);
    ssize_t n = ::read(watch, events, sizeof events);
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(events + at);
      if (e->len > 0 && isTemporaryOf(e->name, output)) {
        ::kill(pid, SIGSTOP);
        temporary = e->name;
      }
      at += ssize_t(sizeof(inotify_event) + e->len);
    }
  }
  ::close(watch);
  if (temporary.empty()) return false;  // it ended first
  bool caught = fileExists(dir + "/" + temporary);
  if (caught) ::kill(pid, signal);
  ::kill(pid, SIGCONT);
  while (::waitpid(pid, status, 0) < 0 && errno == EINTR) {
  }
  return caught;
}

// A signal that ends the process removes the temporary file first, and the
// process ends by that signal; the output keeps its old content.
TEST(WriteFaults, SignalsThatEndTheRunLeaveNoTemporaryFile) {
  TempDir dir;
  writeFile(dir.file("qqwry.dat"), largeDatabase());
  struct Case {
    const Mode& mode;
    int signal;
  } cases[] = {{kModes[3], SIGINT}, {kModes[3], SIGTERM}, {kModes[3], SIGHUP}, {kModes[0], SIGTERM}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode.name) + " " + strsignal(c.signal));
    writeFile(dir.file(c.mode.output), kOldContent);
    const std::vector<std::string> argv = concat({gazetToolPath(), "-o", c.mode.output}, c.mode.options);
    int status = 0;
    bool caught = false;
    // A write that ends before the tool is held is tried again.
    for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
      caught = signalWhileWriting(argv, dir.path(), c.mode.output, c.signal, &status);
      if (!caught) writeFile(dir.file(c.mode.output), kOldContent);
    }
    ASSERT_TRUE(caught) << "the write always ended before the tool was held";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{c.mode.output, "qqwry.dat"}));
    EXPECT_EQ(readFile(dir.file(c.mode.output)), kOldContent);
    std::filesystem::remove(dir.file(c.mode.output));
  }
}

}  // namespace
}  // namespace gazet
