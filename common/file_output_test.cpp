#include "common/file_output.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace gazet {
namespace {

ByteSpan bytesOf(const std::string& s) {
  return ByteSpan(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

TEST(FileOutput, ReplacesAnExistingFileWhole) {
  TempDir dir;
  std::string path = dir.path() + "/out.dat";
  writeFile(path, "a much longer old content");
  ASSERT_TRUE(writeWholeFile(path, bytesOf("new")).ok());
  EXPECT_EQ(readFile(path), "new");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.dat"});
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
  ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
  writeFile(path + "/keep", "kept");
  OutputResult r = writeWholeFile(path, bytesOf("x"));
  EXPECT_EQ(r.status, OutputStatus::kCannotWrite);
  EXPECT_EQ(readFile(path + "/keep"), "kept");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.dat"});
}

}  // namespace
}  // namespace gazet
