#include "export/text_listing.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/console.h"
#include "tests/kit/captured_stdout.h"
#include "tests/kit/console_charset_scope.h"
#include "tests/kit/model_builder.h"
#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {

struct Written {
  WriteOutcome outcome;
  std::string printed;
};

Written writeListing(const Model& model, const std::string& path) {
  ConsoleCharsetScope utf8Console(ConsoleCharset::kUtf8);
  CapturedStdout capture;
  WriteOutcome outcome = writeTextListing(model, path);
  return {outcome, capture.take()};
}

TEST(TextListingTest, WritesTheCountThenOneLinePerPlace) {
  struct Case {
    const char* name;
    ModelBuilder model;
    std::string listing;
  } cases[] = {
      {"the forms of a line",
       std::move(ModelBuilder()
                     .add(0x00FFFFFF, "X", "Y")
                     .add(0x0A000000, "", "")  // a gap: counted, not listed
                     .add(0x0A000001, "X", "")
                     .add(0x0A0000FF, "", "Y")
                     .add(0xFFFFFFFF, "\xB1\xB1\xBE\xA9", "\xB5\xE7\xD0\xC5 (a\tb)")),
       "5\r\n"
       "0.0.0.0\t0.255.255.255\tX\tY\r\n"
       "10.0.0.1\t10.0.0.1\tX\t\r\n"
       "10.0.0.2\t10.0.0.255\t\tY\r\n"
       "10.0.1.0\t255.255.255.255\t\xB1\xB1\xBE\xA9\t\xB5\xE7\xD0\xC5 (a\tb)\r\n"},
      {"only empty records: just the count",
       std::move(ModelBuilder().add(9, "", "").add(0xFFFFFFFF, "", "")), "2\r\n"},
      {"no records at all", ModelBuilder(), "0\r\n"},
  };
  for (Case& c : cases) {
    TempDir dir;
    Written w = writeListing(c.model.model(), dir.file("ipdata.txt"));
    EXPECT_TRUE(w.outcome.written) << c.name;
    EXPECT_TRUE(w.outcome.printTiming) << c.name;
    EXPECT_EQ(w.printed, "") << c.name;
    EXPECT_EQ(readFile(dir.file("ipdata.txt")), c.listing) << c.name;
  }
}

TEST(TextListingTest, ReplacesAnExistingFileWhole) {
  TempDir dir;
  writeFile(dir.file("ipdata.txt"), std::string(1000, 'z'));
  Model model = ModelBuilder().add(0xFFFFFFFF, "A", "B").take();
  ASSERT_TRUE(writeListing(model, dir.file("ipdata.txt")).outcome.written);
  EXPECT_EQ(readFile(dir.file("ipdata.txt")), "1\r\n0.0.0.0\t255.255.255.255\tA\tB\r\n");
}

TEST(TextListingTest, ReportsAnOutputItCannotWrite) {
  TempDir dir;
  Model model = ModelBuilder().add(0xFFFFFFFF, "A", "B").take();

  std::string missing = dir.file("no-such-folder/ipdata.txt");
  Written w = writeListing(model, missing);
  EXPECT_FALSE(w.outcome.written);
  EXPECT_TRUE(w.outcome.printTiming);
  EXPECT_EQ(w.printed, "无法生成" + missing + "\n");

  // A folder in the way: the file is written aside and cannot take its place.
  std::string folder = dir.file("taken");
  std::filesystem::create_directory(folder);
  writeFile(folder + "/keep", std::string("kept"));
  w = writeListing(model, folder);
  EXPECT_FALSE(w.outcome.written);
  EXPECT_EQ(w.printed.rfind("写入失败: " + folder, 0), 0u) << w.printed;
  EXPECT_EQ(readFile(folder + "/keep"), "kept");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"taken"}));  // no temporary file left
}

}  // namespace
}  // namespace gazet
