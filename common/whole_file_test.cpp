/*
 * Checks the three ways to get at a file's bytes: the read into a caller's buffer, the reads at
 * offsets and the mapping. Each test writes its files into a temporary folder, then compares both
 * the bytes and the status, including the statuses for a missing path and a folder. An empty file
 * is where the ways differ: the read succeeds with no bytes, the mapping answers kNotMappable.
 */
#include "common/whole_file.h"
#include "common/whole_file_mapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {

struct Read {
  WholeFileStatus status;
  std::vector<uint8_t> bytes;
  int roomsAsked = 0;
};

// Reads through a room that counts its calls; with `memory` false it refuses, which readWholeFile
// must report as kNoMemory.
Read readWhole(const std::string& path, bool memory = true) {
  Read r;
  std::vector<uint8_t> room;
  r.status = readWholeFile(path.c_str(), [&](size_t size) -> uint8_t* {
    ++r.roomsAsked;
    if (!memory) return nullptr;
    room.resize(size + 1);  // never a null pointer, even for an empty file
    return room.data();
  });
  // Leaves out the one extra byte the room added, so an empty file gives an empty vector.
  if (r.status == WholeFileStatus::kRead) r.bytes.assign(room.begin(), room.end() - 1);
  return r;
}

TEST(WholeFile, ReadsEveryByte) {
  TempDir dir;
  for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>{}, std::vector<uint8_t>{0, 1, 0xFF, 0x80, 0},
                                            std::vector<uint8_t>(100000, 0xA5)}) {
    writeFile(dir.file("f.dat"), bytes);
    Read r = readWhole(dir.file("f.dat"));
    ASSERT_EQ(r.status, WholeFileStatus::kRead) << bytes.size();
    EXPECT_EQ(r.bytes, bytes);
    EXPECT_EQ(r.roomsAsked, 1);
  }
}

TEST(WholeFile, SaysWhyNothingWasRead) {
  TempDir dir;
  writeFile(dir.file("f.dat"), std::string("abc"));
  struct Case {
    const char* name;
    std::string path;
    bool memory;
    WholeFileStatus expected;
    int roomsAsked;
  } cases[] = {
      {"missing", dir.file("missing.dat"), true, WholeFileStatus::kCannotOpen, 0},
      {"a folder", dir.path(), true, WholeFileStatus::kFolder, 0},
      {"no room", dir.file("f.dat"), false, WholeFileStatus::kNoMemory, 1},
  };
  // A count of 0 shows that the open failed before room was asked for; the refused room was asked
  // once.
  for (const Case& c : cases) {
    Read r = readWhole(c.path, c.memory);
    EXPECT_EQ(r.status, c.expected) << c.name;
    EXPECT_EQ(r.roomsAsked, c.roomsAsked) << c.name;
  }
}

TEST(FileReader, ReadsAtOffsetsAndSaysWhereTheFileEnds) {
  TempDir dir;
  std::vector<uint8_t> bytes(70000);
  // The i / 251 term keeps the pattern from repeating every 256 bytes: offset 65536 holds 5 where
  // offset 0 holds 0, so a read at the wrong offset shows.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + i / 251);
  writeFile(dir.file("f.dat"), bytes);
  FileReader file;
  ASSERT_EQ(openFileReader(dir.file("f.dat").c_str(), &file), WholeFileStatus::kRead);
  EXPECT_EQ(file.size, bytes.size());
  struct Case {
    size_t offset, length;
    WholeFileStatus expected;
  } cases[] = {
      {0, 70000, WholeFileStatus::kRead},     {65536, 4464, WholeFileStatus::kRead},
      {12345, 1, WholeFileStatus::kRead},     {70000, 0, WholeFileStatus::kRead},
      {69999, 2, WholeFileStatus::kShrank},   {70000, 1, WholeFileStatus::kShrank},
  };
  // Zero bytes at the very end count as read, while 2 bytes from 69999 find only one and give
  // kShrank.
  for (const Case& c : cases) {
    // One byte more than asked keeps data() from being null when the length is 0; the comparison
    // leaves it out.
    std::vector<uint8_t> got(c.length + 1);
    EXPECT_EQ(readFileAt(file, c.offset, got.data(), c.length), c.expected) << c.offset << "+" << c.length;
    if (c.expected == WholeFileStatus::kRead) {
      EXPECT_TRUE(std::equal(got.begin(), got.end() - 1, bytes.begin() + std::ptrdiff_t(c.offset))) << c.offset;
    }
  }
  closeFileReader(&file);

  FileReader none;
  EXPECT_EQ(openFileReader(dir.file("missing.dat").c_str(), &none), WholeFileStatus::kCannotOpen);
  EXPECT_EQ(openFileReader(dir.path().c_str(), &none), WholeFileStatus::kFolder);
}

TEST(WholeFileMapping, MapsEveryByteOfARegularFile) {
  TempDir dir;
  for (const std::vector<uint8_t>& bytes :
       {std::vector<uint8_t>{0x7B}, std::vector<uint8_t>{0, 1, 0xFF, 0x80, 0},
        std::vector<uint8_t>(100000, 0xA5)}) {
    writeFile(dir.file("f.dat"), bytes);
    // Unmapped at the end of each pass, before the next one writes the same path again.
    MappedFile file;
    size_t size = 0;
    ASSERT_EQ(mapWholeFile(dir.file("f.dat").c_str(), &file, &size), WholeFileStatus::kRead);
    ASSERT_EQ(size, bytes.size());
    EXPECT_EQ(std::vector<uint8_t>(file.get(), file.get() + size), bytes);
  }
}

TEST(WholeFileMapping, SaysWhyNothingWasMapped) {
  TempDir dir;
  writeFile(dir.file("empty.dat"), std::string());
  struct Case {
    const char* name;
    std::string path;
    WholeFileStatus expected;
  } cases[] = {
      {"missing", dir.file("missing.dat"), WholeFileStatus::kCannotOpen},
      {"a folder", dir.path(), WholeFileStatus::kFolder},
      {"empty: to be read", dir.file("empty.dat"), WholeFileStatus::kNotMappable},
  };
  for (const Case& c : cases) {
    MappedFile file;
    size_t size = 0;
    EXPECT_EQ(mapWholeFile(c.path.c_str(), &file, &size), c.expected) << c.name;
    EXPECT_FALSE(file) << c.name;
  }
}

}  // namespace
}  // namespace gazet
