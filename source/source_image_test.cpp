#include "source/source_image.h"

#include <gtest/gtest.h>

#include "common/console.h"
#include "tests/kit/captured_stdout.h"
#include "tests/kit/console_charset_scope.h"
#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {

struct Load {
  bool ok;
  std::string printed;
};

Load load(const std::string& path, SourceImage* image) {
  ConsoleCharsetScope utf8Console(ConsoleCharset::kUtf8);
  CapturedStdout capture;
  bool ok = loadSource(path, image);
  return {ok, capture.take()};
}

TEST(LoadSourceTest, ReadsTheWholeFile) {
  TempDir dir;
  std::vector<uint8_t> bytes = {0, 1, 2, 0xFF, 0x80, 0};
  writeFile(dir.file("q.dat"), bytes);
  SourceImage image;
  Load r = load(dir.file("q.dat"), &image);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.printed, "");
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
  EXPECT_TRUE(load(dir.file("empty.dat"), &image).ok);
  EXPECT_EQ(image.size, 0u);
}

TEST(LoadSourceTest, WhatCannotBeOpenedIsNamed) {
  TempDir dir;
  for (const std::string& path : {dir.file("missing.dat"), dir.path()}) {
    SourceImage image;
    Load r = load(path, &image);
    EXPECT_FALSE(r.ok) << path;
    EXPECT_EQ(r.printed, "无法打开" + path + "\n");
  }
}

}  // namespace
}  // namespace gazet
