#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "common/file_output.h"
#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {

TEST(FileOutputWin32, ReplacesAnExistingFileWholeWithEitherSeparator) {
  TempDir dir;
  for (std::string path : {dir.path() + "\\out.dat", dir.path() + "/out.dat"}) {
    writeFile(path, "a much longer old content");
    ASSERT_TRUE(writeWholeFile(path, bytesOf("new")).ok()) << path;
    EXPECT_EQ(readFile(path), "new");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.dat"});
  }
}

TEST(FileOutputWin32, FailuresKeepTheTargetAndLeaveNoTemporary) {
  TempDir dir;
  EXPECT_EQ(writeWholeFile(dir.path() + "\\no\\such\\out.dat", bytesOf("x")).status,
            OutputStatus::kCannotCreate);

  // A folder in the target's place: the move fails after the write.
  std::string folder = dir.file("taken");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  EXPECT_EQ(writeWholeFile(folder, bytesOf("x")).status, OutputStatus::kCannotWrite);
  EXPECT_TRUE(std::filesystem::is_directory(folder));

  // A file another program holds open without delete sharing, as a host
  // holds a loaded DLL: it cannot be replaced, and keeps its bytes.
  std::string held = dir.file("held.dll");
  writeFile(held, "old library");
  HANDLE h = CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  OutputResult r = writeWholeFile(held, bytesOf("new library"));
  CloseHandle(h);
  EXPECT_EQ(r.status, OutputStatus::kCannotWrite);
  EXPECT_NE(r.error, 0);
  EXPECT_EQ(readFile(held), "old library");

  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"held.dll", "taken"}));
}

TEST(FileOutputWin32, ReplacementWithoutCommitLeavesTheTarget) {
  TempDir dir;
  std::string path = dir.file("out.dat");
  writeFile(path, "old");
  {
    FileReplacement file(path);
    ASSERT_TRUE(file.begin().ok());
    ASSERT_TRUE(file.append(bytesOf("part")).ok());
  }
  EXPECT_EQ(readFile(path), "old");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.dat"});
}

TEST(FileOutputWin32, DevicesAreWrittenThrough) {
  for (const char* device : {"NUL", "nul"}) {
    EXPECT_TRUE(writeWholeFile(device, bytesOf("discarded")).ok()) << device;
  }
}

}  // namespace
}  // namespace gazet
