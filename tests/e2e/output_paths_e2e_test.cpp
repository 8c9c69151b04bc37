// Where an output goes when its path is not a plain new file: a symbolic
// link is followed and its target replaced (the link stays), a link to a
// device is written through, an output that is the input itself is refused
// before anything is written, and a replaced file keeps its permission bits.
// Every file involved is checked byte for byte, and no temporary file stays.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/kit/qqwry_builder.h"
#include "tests/kit/run_process.h"
#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kUtf8Console = {"LC_ALL=C.UTF-8"};
const std::string kOld = "an older output";

struct Mode {
  const char* name;
  std::vector<std::string> options;
  size_t unstableHead;  // leading bytes that differ from run to run (seal and build time)
};

const Mode kModes[] = {
    {"gazet.dat", {}, 9},
    {"gbwry.dat", {"-g"}, 0},
    {"listing", {"-t"}, 0},
};

std::vector<uint8_t> database() {
  return QqwryBuilder()
      .add(0, 0x00FFFFFF, "IANA", "reserved")
      .add(0x01000000, 0x01FFFFFF, "US", "CZ88.NET")
      .add(0x02000000, 0xFFFFFFFF, "CN", "")
      .build();
}

ProcessResult runGazet(const Mode& mode, const std::string& input, const std::string& output,
                       const std::string& dir) {
  std::vector<std::string> argv = {gazetToolPath(), "-i", input, "-o", output};
  argv.insert(argv.end(), mode.options.begin(), mode.options.end());
  return runProcess(argv, {dir, kUtf8Console, ""});
}

std::string withoutHead(const std::string& bytes, size_t head) {
  return bytes.size() < head ? bytes : bytes.substr(head);
}

bool isLink(const std::string& path) { return fs::is_symlink(fs::symlink_status(path)); }

unsigned modeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Every name below `dir`, sorted, folders included.
std::vector<std::string> tree(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    names.push_back(e.path().lexically_relative(dir).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// One case: the files it lays out in the run's folder (besides qqwry.dat),
// the input and output options, what the run must do, and which file then
// holds the new output.
struct Case {
  const char* name;
  void (*layout)(const std::string& dir);
  const char* input;
  const char* output;
  bool refused;           // exit 1, nothing written
  const char* written;    // the file that holds the new output ("" for none)
  std::vector<std::string> links;  // names that must still be links
  unsigned keptMode = 0;  // the written file's permission bits, when they must be kept
};

void linkToFile(const std::string& d) {
  fs::create_directory(d + "/real");
  writeFile(d + "/real/target.dat", kOld);
  fs::create_symlink("real/target.dat", d + "/out.dat");
}
void linkToLink(const std::string& d) {
  linkToFile(d);
  fs::create_symlink("out.dat", d + "/outer.dat");
}
void relativeLinkElsewhere(const std::string& d) {
  fs::create_directory(d + "/real");
  fs::create_directory(d + "/sub");
  writeFile(d + "/real/target.dat", kOld);
  fs::create_symlink("../real/target.dat", d + "/sub/out.dat");
}
void danglingLink(const std::string& d) {
  fs::create_directory(d + "/real");
  fs::create_symlink("real/new.dat", d + "/out.dat");
}
void linkToDevNull(const std::string& d) { fs::create_symlink("/dev/null", d + "/out.dat"); }
void linkToStdout(const std::string& d) { fs::create_symlink("/proc/self/fd/1", d + "/stdout"); }
void linkToInput(const std::string& d) { fs::create_symlink("qqwry.dat", d + "/out.dat"); }
void hardLinkToInput(const std::string& d) { fs::create_hard_link(d + "/qqwry.dat", d + "/out.dat"); }
void readOnlyFile(const std::string& d) {
  writeFile(d + "/out.dat", kOld);
  ::chmod((d + "/out.dat").c_str(), 0444);
}
void privateFile(const std::string& d) {
  writeFile(d + "/out.dat", kOld);
  ::chmod((d + "/out.dat").c_str(), 0600);
}
void nothing(const std::string&) {}

const Case kCases[] = {
    {"link to a file", linkToFile, "qqwry.dat", "out.dat", false, "real/target.dat", {"out.dat"}},
    {"link to a link", linkToLink, "qqwry.dat", "outer.dat", false, "real/target.dat",
     {"outer.dat", "out.dat"}},
    {"relative link in another folder", relativeLinkElsewhere, "qqwry.dat", "sub/out.dat", false,
     "real/target.dat", {"sub/out.dat"}},
    {"dangling link", danglingLink, "qqwry.dat", "out.dat", false, "real/new.dat", {"out.dat"}},
    {"link to /dev/null", linkToDevNull, "qqwry.dat", "out.dat", false, "", {"out.dat"}},
    {"link to standard output", linkToStdout, "qqwry.dat", "stdout", false, "", {"stdout"}},
    {"output is the input", nothing, "qqwry.dat", "qqwry.dat", true, "", {}},
    {"output is the input under another spelling", nothing, "qqwry.dat", "./qqwry.dat", true, "", {}},
    {"output links to the input", linkToInput, "qqwry.dat", "out.dat", true, "", {"out.dat"}},
    {"output is a hard link of the input", hardLinkToInput, "qqwry.dat", "out.dat", true, "", {}},
    {"read-only file", readOnlyFile, "qqwry.dat", "out.dat", false, "out.dat", {}, 0444},
    {"private file", privateFile, "qqwry.dat", "out.dat", false, "out.dat", {}, 0600},
};

TEST(OutputPaths, LinksAreFollowedTheInputIsNeverReplacedAndModesAreKept) {
  const std::vector<uint8_t> db = database();
  const std::string dbBytes(db.begin(), db.end());
  for (const Mode& mode : kModes) {
    // What this mode writes into a plain new file.
    TempDir refDir;
    writeFile(refDir.file("qqwry.dat"), db);
    ProcessResult ref = runGazet(mode, "qqwry.dat", "ref.out", refDir.path());
    ASSERT_EQ(ref.exitCode, 0) << mode.name << ref.out;
    const std::string expected = withoutHead(readFile(refDir.file("ref.out")), mode.unstableHead);

    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(mode.name) + ": " + c.name);
      TempDir dir;
      writeFile(dir.file("qqwry.dat"), db);
      c.layout(dir.path());
      // Every file the case laid out, with its content, before the run.
      std::vector<std::string> before = tree(dir.path());
      std::vector<std::pair<std::string, std::string>> contents;
      for (const std::string& name : before) {
        std::string path = dir.file(name);
        if (!isLink(path) && fs::is_regular_file(path)) contents.emplace_back(name, readFile(path));
      }

      ProcessResult r = runGazet(mode, c.input, c.output, dir.path());

      if (c.refused) {
        EXPECT_EQ(r.exitCode, 1) << r.out;
        EXPECT_EQ(r.out, std::string("gazet 0.2.2c\n") + c.output + "是输入文件本身,未生成文件\n");
      } else {
        EXPECT_EQ(r.exitCode, 0) << r.out;
      }
      for (const std::string& link : c.links) EXPECT_TRUE(isLink(dir.file(link))) << link;
      if (*c.written) {
        EXPECT_EQ(withoutHead(readFile(dir.file(c.written)), mode.unstableHead), expected);
        if (c.keptMode) {
          EXPECT_EQ(modeOf(dir.file(c.written)), c.keptMode);
        }
      }
      // Every other file is as it was: the input above all.
      for (const auto& [name, content] : contents) {
        if (name != c.written) {
          EXPECT_EQ(readFile(dir.file(name)), content) << name;
        }
      }
      EXPECT_EQ(readFile(dir.file("qqwry.dat")), dbBytes);
      // No temporary file is left, and nothing but the written file is new.
      std::vector<std::string> after = tree(dir.path());
      std::vector<std::string> expectedNames = before;
      if (*c.written && std::find(before.begin(), before.end(), c.written) == before.end()) {
        expectedNames.push_back(c.written);
        std::sort(expectedNames.begin(), expectedNames.end());
      }
      EXPECT_EQ(after, expectedNames);
    }
  }
}

// An output that is standard output has it to itself: the tool's messages
// go to standard error. Standard output is a pipe (reached through a link
// to it and through /dev/stdout) or, redirected by a shell, a file.
TEST(OutputPaths, AnOutputOnStandardOutputSendsTheMessagesToStandardError) {
  TempDir dir;
  writeFile(dir.file("qqwry.dat"), database());
  for (const Mode& mode : {kModes[0], kModes[2]}) {
    SCOPED_TRACE(mode.name);
    ASSERT_EQ(runGazet(mode, "qqwry.dat", "ref.out", dir.path()).exitCode, 0);
    const std::string expected = withoutHead(readFile(dir.file("ref.out")), mode.unstableHead);
    linkToStdout(dir.path());
    for (const char* output : {"stdout", "/dev/stdout"}) {
      ProcessResult r = runGazet(mode, "qqwry.dat", output, dir.path());
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(withoutHead(r.out, mode.unstableHead), expected) << output;
      EXPECT_EQ(r.err.rfind("gazet 0.2.2c\n共有3条有效数据\n", 0), 0u) << r.err;
      EXPECT_NE(r.err.find("转换消耗"), std::string::npos) << r.err;
    }
    std::string options;
    for (const std::string& o : mode.options) options += " " + o;
    ProcessResult shell = runProcess(
        {"/bin/sh", "-c", "exec \"$0\" -i qqwry.dat -o /dev/stdout" + options + " > redirected", gazetToolPath()},
        {dir.path(), kUtf8Console, ""});
    EXPECT_EQ(shell.exitCode, 0) << shell.err;
    EXPECT_EQ(shell.out, "");
    EXPECT_EQ(withoutHead(readFile(dir.file("redirected")), mode.unstableHead), expected);
    EXPECT_EQ(shell.err.rfind("gazet 0.2.2c\n", 0), 0u) << shell.err;
    fs::remove(dir.file("stdout"));
  }
}

}  // namespace
}  // namespace gazet
