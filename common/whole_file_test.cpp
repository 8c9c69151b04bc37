#include "common/whole_file.h"
#include "common/whole_file_mapping.h"

#include <gtest/gtest.h>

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

Read readWhole(const std::string& path, bool memory = true) {
  Read r;
  std::vector<uint8_t> room;
  r.status = readWholeFile(path.c_str(), [&](size_t size) -> uint8_t* {
    ++r.roomsAsked;
    if (!memory) return nullptr;
    room.resize(size + 1);  // never a null pointer, even for an empty file
    return room.data();
  });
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
  for (const Case& c : cases) {
    Read r = readWhole(c.path, c.memory);
    EXPECT_EQ(r.status, c.expected) << c.name;
    EXPECT_EQ(r.roomsAsked, c.roomsAsked) << c.name;
  }
}

TEST(WholeFileMapping, MapsEveryByteOfARegularFile) {
  TempDir dir;
  for (const std::vector<uint8_t>& bytes :
       {std::vector<uint8_t>{0x7B}, std::vector<uint8_t>{0, 1, 0xFF, 0x80, 0},
        std::vector<uint8_t>(100000, 0xA5)}) {
    writeFile(dir.file("f.dat"), bytes);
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
