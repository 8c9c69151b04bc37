/*
 * Checks the gbwry.dat writer by the bytes it leaves on disk. One test spells out a whole small
 * file by hand, others read single fields at fixed offsets, and the rest cover the text limit,
 * large files, replacement and failed output. Models come from ModelBuilder, while internText adds
 * texts that no range uses, so the pool and the records can be varied apart. digestOfBody works
 * out the expected seal from the file's own bytes.
 */
#include "export/gbwry_writer.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/md5.h"
#include "tests/kit/model_builder.h"
#include "tests/kit/output_errors.h"
#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {

// The first 16 bytes are skipped, so the result is the same whether the digest is already in place
// or still zero. The input must hold at least those 16 bytes.
std::vector<uint8_t> digestOfBody(const std::vector<uint8_t>& file) {
  std::vector<uint8_t> digest(kMd5Size);
  EXPECT_TRUE(md5(ByteSpan(file).subspan(16), digest.data()));
  return digest;
}

TEST(GbwryWriter, WritesTheExactFile) {
  ModelBuilder b;
  b.range(0, 0x01020303, "", "")                           // a gap: left out
      .range(0x01020304, 0x010203FF, "CN", "BJ")
      .range(0x01020400, 0x0102FFFF, "XX", "")             // empty area: the pool's ""
      .range(0x01030000, 0xFFFFFFFF, "", "");              // no place: left out
  internText(b.model().texts, "ZZ");                         // in the pool, used by no range
  TempDir dir;
  std::string path = dir.file("gbwry.dat");
  WriteOutcome outcome = writeGbwryFile(b.model(), path);

  std::vector<uint8_t> expected(16, 0);
  // Text indexes follow first use: "" is 0, CN 1, BJ 2, XX 3, ZZ 4. So the first record ends in 1,
  // 2 and the second in 3, 0, and the texts start at 0, 1, 4, 7 and 10.
  std::vector<uint8_t> body = {
      0x01, 0x00, 0x00, 0x00,                                // marker
      0x02, 0x00, 0x00, 0x00,                                // N
      0x05, 0x00,                                            // T
      0x04, 0x03, 0x02, 0x01, 0xFF, 0x03, 0x02, 0x01, 0x01, 0x00, 0x02, 0x00,
      0x00, 0x04, 0x02, 0x01, 0xFF, 0xFF, 0x02, 0x01, 0x03, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,
      0x07, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00,        // text offsets
      0x00, 'C', 'N', 0x00, 'B', 'J', 0x00, 'X', 'X', 0x00, 'Z', 'Z', 0x00,
  };
  expected.insert(expected.end(), body.begin(), body.end());
  std::vector<uint8_t> digest = digestOfBody(expected);
  std::copy(digest.begin(), digest.end(), expected.begin());
  // Guards the hand-made table itself: 26 + 24 + 20 + 13 = 83.
  ASSERT_EQ(expected.size(), 26u + 12 * 2 + 4 * 5 + 13);

  EXPECT_EQ(readFileBytes(path), expected);
  EXPECT_TRUE(outcome.written());
  EXPECT_EQ(outcome.path, path);
  EXPECT_EQ(outcome.size, 83u);
}

TEST(GbwryWriter, EveryRecordEmptyGivesNoRecords) {
  ModelBuilder b;
  b.range(0, 0xFFFFFFFF, "", "");
  internText(b.model().texts, "abc");
  TempDir dir;
  std::string path = dir.file("gbwry.dat");
  WriteOutcome outcome = writeGbwryFile(b.model(), path);
  std::vector<uint8_t> file = readFileBytes(path);
  // Two texts, "" and "abc", take two offsets and 1 + 4 bytes of text, 39 bytes in all.
  ASSERT_EQ(file.size(), 26u + 4 * 2 + 1 + 4);
  EXPECT_EQ(outcome.size, file.size());
  EXPECT_EQ(getU32(&file[20]), 0u);
  EXPECT_EQ(getU16(&file[24]), 2u);
  // With no records the text offsets start right behind the header, at 26.
  EXPECT_EQ(getU32(&file[26]), 0u);
  EXPECT_EQ(getU32(&file[30]), 1u);
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 16), digestOfBody(file));
}

// Distinct texts t0, t1, ...; one range uses the last as its country, so its
// 16-bit index is seen.
// Appended rather than "t" + std::to_string(i): GCC 12 reports a false
// overlap (-Wrestrict) in the inlined insert of that form.
std::string textName(size_t i) {
  std::string name = "t";
  name += std::to_string(i);
  return name;
}

// Gives exactly `count` texts, for a count of at least 1. With 3, the loop adds t0 and t1 and the
// range adds t2, while its area t0 is already in the pool.
Model modelWithTexts(size_t count) {
  ModelBuilder b;
  for (size_t i = 0; i + 1 < count; ++i) internText(b.model().texts, textName(i));
  b.range(0x0A000000, 0x0AFFFFFF, textName(count - 1), "t0");
  return b.take();
}

TEST(GbwryWriter, HoldsAtMost65535Texts) {
  struct Case {
    size_t texts;
    bool written;
  } cases[] = {{65535, true}, {65536, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texts);
    Model model = modelWithTexts(c.texts);
    ASSERT_EQ(model.texts.entries.size(), c.texts);
    TempDir dir;
    std::string path = dir.file("gbwry.dat");
    writeFile(path, "existing content");
    WriteOutcome outcome = writeGbwryFile(model, path);
    EXPECT_EQ(outcome.status, c.written ? WriteStatus::kWritten : WriteStatus::kTooManyTexts);
    if (c.written) {
      std::vector<uint8_t> file = readFileBytes(path);
      // 38 is the header plus one record, so the reads below stay inside the file. The record's
      // country index lies at 26 + 8 = 34 and its area index at 36.
      ASSERT_GE(file.size(), 38u);
      EXPECT_EQ(getU32(&file[20]), 1u);
      EXPECT_EQ(getU16(&file[24]), 0xFFFFu);
      EXPECT_EQ(getU16(&file[34]), 0xFFFEu);  // country index of the one record
      EXPECT_EQ(getU16(&file[36]), 0u);
    } else {
      EXPECT_EQ(readFile(path), "existing content");
      EXPECT_EQ(dir.entries(), std::vector<std::string>{"gbwry.dat"});
    }
  }
}

TEST(GbwryWriter, FilesAboveWhatSomeReadersLoadAreWritten) {
  // No records and one text: S = 26 + 4 + length + 1.
  const size_t size = kGbwryReaderLimit + 1;
  Model model;
  // 26 + 4 + 9,999,970 + 1 = 10,000,001 bytes, one past the limit, which the writer does not
  // enforce.
  internText(model.texts, std::string(size - 31, 'x'));
  TempDir dir;
  std::string path = dir.file("gbwry.dat");
  WriteOutcome outcome = writeGbwryFile(model, path);
  EXPECT_TRUE(outcome.written());
  EXPECT_EQ(outcome.size, size);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(uint64_t(st.st_size), size);
}

TEST(GbwryWriter, ReplacesAnExistingFileWhole) {
  ModelBuilder b;
  b.range(1, 2, "a", "b");
  TempDir dir;
  std::string path = dir.file("out.dat");
  // Far longer than the 50 new bytes, so a write that left the old tail in place would show in the
  // size.
  writeFile(path, std::string(1000, 'o'));
  EXPECT_TRUE(writeGbwryFile(b.model(), path).written());
  EXPECT_EQ(readFileBytes(path).size(), 26u + 12 + 4 * 2 + 4);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.dat"});
}

TEST(GbwryWriter, OutputThatCannotBeProducedIsReported) {
  ModelBuilder b;
  b.range(1, 2, "a", "b");
  TempDir dir;
  // A missing directory: the file cannot be created.
  std::string missing = dir.file("no/such/gbwry.dat");
  WriteOutcome outcome = writeGbwryFile(b.model(), missing);
  EXPECT_EQ(outcome.status, WriteStatus::kCannotCreate);
  EXPECT_EQ(outcome.path, missing);
  EXPECT_EQ(outcome.error, kNoSuchFolderError);

  // A directory in the file's place: the write cannot be completed, and the
  // directory stays as it was.
  std::string taken = dir.file("taken");
  ASSERT_TRUE(std::filesystem::create_directory(taken));
  // A file inside makes it visible if the directory were emptied or replaced.
  writeFile(taken + "/keep", "kept");
  outcome = writeGbwryFile(b.model(), taken);
  EXPECT_EQ(outcome.status, WriteStatus::kCannotWrite);
  EXPECT_EQ(outcome.path, taken);
  EXPECT_EQ(outcome.error, kFolderInTheWayError);
  EXPECT_EQ(readFile(taken + "/keep"), "kept");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"taken"});  // no temporary left
}

}  // namespace
}  // namespace gazet
