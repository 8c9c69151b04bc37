/*
 * Sends made-up images through writeLibraryFile into a temporary folder and checks the outcome,
 * the bytes on disk and that no other file appears.
 */
#include "export/library_file_writer.h"

#include <gtest/gtest.h>


#include "tests/kit/output_errors.h"
#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {

Bytes imageOf(size_t size) {
  Bytes b(size);
  // 7 is odd, so the pattern runs through all 256 byte values before it repeats, and a copy
  // shifted by a few bytes would not match.
  for (size_t i = 0; i < size; ++i) b[i] = uint8_t(i * 7 + 1);
  return b;
}

TEST(LibraryFileWriter, ReplacesAnExistingLibraryByteForByte) {
  TempDir dir;
  const std::string path = dir.file("librarudideza.so");
  writeFile(path, std::string("an older library, longer than some images"));
  // The second round replaces the image of the first.
  for (size_t size : {size_t(1023), size_t(14848)}) {
    Bytes image = imageOf(size);
    WriteOutcome outcome = writeLibraryFile(ByteSpan(image), path);
    EXPECT_TRUE(outcome.written());
    EXPECT_EQ(outcome.size, size);
    EXPECT_EQ(readFileBytes(path), image);
  }
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"librarudideza.so"});
}

TEST(LibraryFileWriter, NothingIsWrittenWithoutAnImageOrAFolder) {
  TempDir dir;
  Bytes image = imageOf(2048);
  struct Case {
    const char* name;
    ByteSpan image;
    std::string path;
    WriteStatus status;
    // 0 when the write is refused before the system is asked for anything.
    int error;
  } cases[] = {
      {"no image", ByteSpan(), dir.file("librarudideza.so"), WriteStatus::kNoImage, 0},
      {"folder missing", ByteSpan(image), dir.file("no/librarudideza.so"), WriteStatus::kCannotCreate,
       kNoSuchFolderError},
  };
  for (const Case& c : cases) {
    WriteOutcome outcome = writeLibraryFile(c.image, c.path);
    EXPECT_EQ(outcome.status, c.status) << c.name;
    EXPECT_EQ(outcome.error, c.error) << c.name;
    EXPECT_EQ(outcome.path, c.path) << c.name;
  }
  // Neither a file nor the missing folder "no" may have been created.
  EXPECT_TRUE(dir.entries().empty());
}

}  // namespace
}  // namespace gazet
