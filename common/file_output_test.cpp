/*
 * Exercises whole-file output on a real POSIX folder: replacement, name length limits, and
 * failures at creation, writing and renaming. Besides the reported status, several tests compare
 * the folder's entries, because a leftover temporary file would appear there even when the
 * target's content is right.
 */
#include "common/file_output.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {

TEST(FileOutput, ReplacesAnExistingFileWhole) {
  TempDir dir;
  std::string path = dir.path() + "/out.dat";
  writeFile(path, "a much longer old content");
  ASSERT_TRUE(writeWholeFile(path, bytesOf("new")).ok());
  EXPECT_EQ(readFile(path), "new");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.dat"});
}

TEST(FileOutput, TemporaryNameStaysWithinTheLongestName) {
  // Eleven bytes, as long as the suffix the POSIX writer passes; with the leading dot it leaves
  // 255 - 12 = 243 bytes for the name.
  const std::string suffix = ".tmp-XXXXXX";
  const std::string chinese = "\xE4\xB8\xAD";  // 中, three bytes in UTF-8
  std::string longest(243, 'n');                 // "." + 243 + 11 = 255
  struct Case {
    std::string name;
    std::string temporary;
  } cases[] = {
      {"gazet.dat", ".gazet.dat" + suffix},
      {longest, "." + longest + suffix},
      {longest + "xy", "." + longest + suffix},             // cut to fit
      {std::string(255, 'n'), "." + longest + suffix},
      {std::string(256, 'n'), ""},                           // the name itself is too long
      // 83 characters: 249 bytes, cut at the start of a character, not inside one.
      {[&] { std::string s; for (int i = 0; i < 83; ++i) s += chinese; return s; }(),
       [&] { std::string s = "."; for (int i = 0; i < 81; ++i) s += chinese; return s + suffix; }()},
  };
  for (const Case& c : cases) {
    // The limit is passed as a plain number, so this test does not depend on the folder's file
    // system.
    std::string temporary = temporaryNameFor(std::string_view(c.name), std::string_view(suffix), 255);
    EXPECT_EQ(temporary, c.temporary) << c.name.size();
    EXPECT_LE(temporary.size(), 255u);
  }
}

TEST(FileOutput, OutputsWithTheLongestNamesAreWritten) {
  TempDir dir;
  // With a 255-byte limit, 244 is the shortest name whose temporary name must be cut (1 + 244 + 11
  // = 256), and 255 is the longest name that can exist.
  for (size_t length : {size_t(244), size_t(255)}) {
    std::string path = dir.path() + "/" + std::string(length, 'o');
    writeFile(path, "old");
    ASSERT_TRUE(writeWholeFile(path, bytesOf("new")).ok()) << length;
    EXPECT_EQ(readFile(path), "new");
    ::unlink(path.c_str());
  }
  // One byte more is refused before any temporary file is created, so the folder stays empty.
  OutputResult r = writeWholeFile(dir.path() + "/" + std::string(256, 'o'), bytesOf("x"));
  EXPECT_EQ(r.status, OutputStatus::kCannotCreate);
  EXPECT_EQ(r.error, ENAMETOOLONG);
  EXPECT_TRUE(dir.entries().empty());
}

TEST(FileOutput, MissingDirectoryIsCannotCreate) {
  TempDir dir;
  OutputResult r = writeWholeFile(dir.path() + "/no/such/out.dat", bytesOf("x"));
  EXPECT_EQ(r.status, OutputStatus::kCannotCreate);
}

TEST(FileOutput, RenameFailureKeepsTheTargetAndLeavesNoTemporary) {
  TempDir dir;
  // A directory in the target's place: the rename fails after the write.
  std::string path = dir.path() + "/out.dat";
  // begin() does not write through a directory as it does a device, so the temporary file is
  // created and filled, and the failure comes from commit().
  ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
  writeFile(path + "/keep", "kept");
  OutputResult r = writeWholeFile(path, bytesOf("x"));
  EXPECT_EQ(r.status, OutputStatus::kCannotWrite);
  EXPECT_EQ(readFile(path + "/keep"), "kept");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.dat"});
}

TEST(FileOutput, AWriteCutShortByTheFileSizeLimitKeepsTheTarget) {
  TempDir dir;
  std::string path = dir.path() + "/out.dat";
  writeFile(path, "old content");
  // The limit applies to the whole process, so the write runs in a child.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // The 100000 bytes cannot fit in 4096, so writing fails with EFBIG inside append(), which
    // removes the temporary file. SIGXFSZ has to be ignored first, as its default action would
    // kill the child before write could return the error.
    rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string big(100000, 'x');
    OutputResult r = writeWholeFile(path, bytesOf(big));
    // The exit code carries the verdict to the parent, which does not see the child's memory.
    // _exit also skips destructors and exit handlers copied from the parent, so the child does not
    // run the parent's cleanup.
    _exit(r.status == OutputStatus::kCannotWrite && r.error == EFBIG ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(readFile(path), "old content");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.dat"});
}

}  // namespace
}  // namespace gazet
