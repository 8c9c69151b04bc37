#include "export/library_file_writer.h"

#include <gtest/gtest.h>

#include "tests/kit/captured_stdout.h"
#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {

Bytes imageOf(size_t size) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = uint8_t(i * 7 + 1);
  return b;
}

TEST(LibraryFileWriter, WritesNextToTheExecutableAndReportsWholeKilobytes) {
  struct Case {
    size_t size;
    const char* line;
  } cases[] = {
      {1023, "成功生成了librarudideza.so  共0KB\n"},
      {1024, "成功生成了librarudideza.so  共1KB\n"},
      {14848, "成功生成了librarudideza.so  共14KB\n"},
  };
  TempDir dir;
  writeFile(dir.file("librarudideza.so"), std::string("an older library, longer than some images"));
  for (const Case& c : cases) {
    Bytes image = imageOf(c.size);
    CapturedStdout capture;
    WriteOutcome outcome = writeLibraryFile(ByteSpan(image), dir.file("gazet"));
    EXPECT_EQ(capture.take(), c.line);
    EXPECT_TRUE(outcome.written);
    EXPECT_FALSE(outcome.printTiming);
    // An existing library is replaced byte for byte.
    EXPECT_EQ(readFileBytes(dir.file("librarudideza.so")), image);
  }
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"librarudideza.so"});
}

TEST(LibraryFileWriter, Failures) {
  Bytes image = imageOf(2048);
  struct Case {
    const char* name;
    std::string executablePath;
    const char* line;
  } cases[] = {
      {"no executable path", "", "无法取得当前路径.\n"},
      {"folder missing", "/nonexistent-gazet-folder/sub/gazet",
       "生成librarudideza.so时出现错误,请关闭正在调用librarudideza.so的程序.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturedStdout capture;
    WriteOutcome outcome = writeLibraryFile(ByteSpan(image), c.executablePath);
    EXPECT_EQ(capture.take(), c.line);
    EXPECT_FALSE(outcome.written);
    EXPECT_FALSE(outcome.printTiming);
  }
}

}  // namespace
}  // namespace gazet
