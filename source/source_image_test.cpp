/*
 * Loads real files from a temporary directory and checks the bytes, the size and the status that
 * come back.
 */
#include "source/source_image.h"

#include <gtest/gtest.h>

#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {

TEST(LoadSourceTest, ReadsTheWholeFile) {
  TempDir dir;
  // Zeros at both ends and bytes above 0x7F show that the content is handled as raw bytes, not as
  // a terminated string.
  std::vector<uint8_t> bytes = {0, 1, 2, 0xFF, 0x80, 0};
  writeFile(dir.file("q.dat"), bytes);
  SourceImage image;
  ASSERT_TRUE(loadSource(dir.file("q.dat"), &image).ok());
  EXPECT_EQ(image.size, bytes.size());
  ByteSpan got = image.bytes();
  EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.end()), bytes);
  releaseSourceImage(&image);
  EXPECT_TRUE(image.bytes().empty());
  EXPECT_EQ(image.size, bytes.size());
}

TEST(LoadSourceTest, AnEmptyFileLoads) {
  TempDir dir;
  writeFile(dir.file("empty.dat"), std::string());
  SourceImage image;
  EXPECT_TRUE(loadSource(dir.file("empty.dat"), &image).ok());
  EXPECT_EQ(image.size, 0u);
}

TEST(LoadSourceTest, WhatCannotBeOpenedIsNamed) {
  TempDir dir;
  // The second path is the directory itself: it exists, yet must be refused like a missing file.
  for (const std::string& path : {dir.file("missing.dat"), dir.path()}) {
    SourceImage image;
    const SourceOutcome outcome = loadSource(path, &image);
    EXPECT_EQ(outcome.status, SourceStatus::kCannotOpen) << path;
    EXPECT_EQ(outcome.path, path);
  }
}

}  // namespace
}  // namespace gazet
