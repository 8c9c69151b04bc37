/*
 * Exercises whole-file output against the real Windows file system. The writes go through
 * writeWholeFile, apart from one test that drives FileReplacement directly and stops before a
 * commit. Several tests compare the target's bytes and then the folder's full listing, so a
 * temporary left beside the target fails them as surely as wrong contents. The targets are files
 * in a folder of the test's own, except in the last test, which writes to a device.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/file_output.h"
#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {

TEST(FileOutputWin32, ReplacesAnExistingFileWholeWithEitherSeparator) {
  TempDir dir;
  // Both spellings name the same file, so the second pass replaces what the first one wrote.
  for (std::string path : {dir.path() + "\\out.dat", dir.path() + "/out.dat"}) {
    // The old text is longer than the new one on purpose: overwriting in place without truncation
    // would leave "newuch longer old content".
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
  // The write has to run while the handle is open; its result is kept and checked once the lock is
  // gone.
  OutputResult r = writeWholeFile(held, bytesOf("new library"));
  CloseHandle(h);
  EXPECT_EQ(r.status, OutputStatus::kCannotWrite);
  EXPECT_NE(r.error, 0);
  EXPECT_EQ(readFile(held), "old library");

  // The comparison depends on order: "held.dll" comes first although "taken" was created earlier.
  // The parentheses keep the macro from splitting the list at its comma.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"held.dll", "taken"}));
}

TEST(FileOutputWin32, ReplacementWithoutCommitLeavesTheTarget) {
  TempDir dir;
  std::string path = dir.file("out.dat");
  writeFile(path, "old");
  {
    // The inner scope ends the replacement without a commit, so its destructor has run before the
    // target and the folder are checked.
    FileReplacement file(path);
    ASSERT_TRUE(file.begin().ok());
    ASSERT_TRUE(file.append(bytesOf("part")).ok());
  }
  EXPECT_EQ(readFile(path), "old");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.dat"});
}

// Reads a file through the wide functions, which take a \\?\ path of any length.
std::string readWide(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  // The text takes the place of the contents, so a failed open shows up as a mismatch in the
  // caller's comparison.
  if (h == INVALID_HANDLE_VALUE) return "(cannot open)";
  // A single read of at most 4096 bytes, ample for the 8 bytes of "far down". If the read fails, n
  // stays 0 and the result is empty.
  std::string bytes(4096, '\0');
  DWORD n = 0;
  ReadFile(h, bytes.data(), DWORD(bytes.size()), &n, nullptr);
  CloseHandle(h);
  bytes.resize(n);
  return bytes;
}

// Widens char by char, which is right for ASCII alone; a path with other characters would come out
// as a different name.
std::wstring wideOf(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

TEST(FileOutputWin32, AReplacedFileKeepsItsReadOnlyHiddenAndSystemAttributes) {
  TempDir dir;
  constexpr DWORD kMask = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  // The 0 case checks the opposite direction: a plain file must not gain one of the three
  // attributes.
  for (DWORD attributes : {DWORD(FILE_ATTRIBUTE_READONLY), DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
                           DWORD(0)}) {
    std::string path = dir.file("out.dat");
    writeFile(path, "old");
    // The archive attribute lies outside kMask, so the comparison below ignores it.
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), attributes | FILE_ATTRIBUTE_ARCHIVE));
    ASSERT_TRUE(writeWholeFile(path, bytesOf("new")).ok()) << attributes;
    EXPECT_EQ(readFile(path), "new");
    EXPECT_EQ(GetFileAttributesA(path.c_str()) & kMask, attributes);
    // The next pass writes the same path again, and Windows refuses to open a read-only file for
    // writing.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.dat"});
  }
}

TEST(FileOutputWin32, PathsLongerThanMaxPathAreWritten) {
  TempDir dir;
  // Six folders of 50 characters: the file's path passes 300 characters.
  std::string folder = dir.path();
  std::vector<std::wstring> made;
  for (int i = 0; i < 6; ++i) {
    // 49 equal letters and an "x" make 50 characters, 51 with the separator, so six levels add
    // 306. The file name adds 204 more and stays below the 255 that a single component may have.
    folder += "\\" + std::string(49, char('a' + i)) + "x";
    // The prefix lifts the length limit but also turns off path normalisation, so the path must be
    // absolute and use backslashes.
    made.push_back(L"\\\\?\\" + wideOf(folder));
    ASSERT_TRUE(CreateDirectoryW(made.back().c_str(), nullptr)) << GetLastError();
  }
  const std::string file = folder + "\\" + std::string(200, 'f') + ".dat";
  ASSERT_GT(file.size(), 300u);
  // The plain and the prefixed path lead to the same file: the first pass creates it, the second
  // replaces it.
  for (const std::string& path : {file, "\\\\?\\" + file}) {
    OutputResult r = writeWholeFile(path, bytesOf("far down"));
    EXPECT_TRUE(r.ok()) << path.size() << ": " << r.error;
    EXPECT_EQ(readWide(L"\\\\?\\" + wideOf(file)), "far down");
  }
  // A long path into a folder that is not there: the system's reason.
  OutputResult missing = writeWholeFile(folder + "\\no\\out.dat", bytesOf("x"));
  EXPECT_EQ(missing.status, OutputStatus::kCannotCreate);
  EXPECT_EQ(missing.error, int(ERROR_PATH_NOT_FOUND));

  EXPECT_TRUE(DeleteFileW((L"\\\\?\\" + wideOf(file)).c_str()));
  // RemoveDirectoryW takes empty folders only, so the file goes first and then the folders from
  // the innermost outwards.
  for (auto it = made.rbegin(); it != made.rend(); ++it) EXPECT_TRUE(RemoveDirectoryW(it->c_str()));
}

TEST(FileOutputWin32, DeviceNamesOtherThanNulAndConAreRefused) {
  struct Case {
    const char* path;
    bool reserved;
  } cases[] = {
      {"COM1", true},         {"com9", true},        {"aux.dat", true},     {"sub\\LPT1.txt", true},
      {"C:\\x\\prn", true},    {"Aux .dat", true},    {"c:/x/lpt0", true},   {"\\\\.\\COM2", true},
      {"NUL", false},         {"con.txt", false},    {"COM10", false},      {"auxiliary", false},
      {"comx", false},        {"gazet.dat", false},  {"\\\\?\\C:\\aux.dat", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isReservedDeviceName(c.path), c.reserved) << c.path;

  TempDir dir;
  OutputResult r = writeWholeFile(dir.file("aux.dat"), bytesOf("x"));
  EXPECT_EQ(r.status, OutputStatus::kCannotCreate);
  EXPECT_EQ(r.error, int(ERROR_INVALID_NAME));
  EXPECT_TRUE(dir.entries().empty());
}

TEST(FileOutputWin32, DevicesAreWrittenThrough) {
  // NUL keeps no bytes to read back, so success is all there is to check.
  for (const char* device : {"NUL", "nul"}) {
    EXPECT_TRUE(writeWholeFile(device, bytesOf("discarded")).ok()) << device;
  }
}

}  // namespace
}  // namespace gazet
