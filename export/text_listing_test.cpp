#include "export/text_listing.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/kit/model6_builder.h"
#include "tests/kit/model_builder.h"
#include "tests/kit/output_errors.h"
#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {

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
                     .add(0xFFFFFFFF, "\xB1\xB1\xBE\xA9", "\xB5\xE7\xD0\xC5 (a\\b)")),
       "5\r\n"
       "0.0.0.0\t0.255.255.255\tX\tY\r\n"
       "10.0.0.1\t10.0.0.1\tX\t\r\n"
       "10.0.0.2\t10.0.0.255\t\tY\r\n"
       "10.0.1.0\t255.255.255.255\t\xB1\xB1\xBE\xA9\t\xB5\xE7\xD0\xC5 (a\\b)\r\n"},
      // A crafted text with a TAB, CR or LF would split its row: those are
      // escaped, in every text then, and nothing else (a backslash, alone
      // or as a GBK trail byte, stays).
      {"bytes that split rows",
       std::move(ModelBuilder()
                     .add(0x00FFFFFF, "a\tb", "c\r\nd")
                     .add(0xFFFFFFFF, "\x81\x5Ct\\n", "\n")),
       "2\r\n"
       "0.0.0.0\t0.255.255.255\ta\\tb\tc\\r\\nd\r\n"
       "1.0.0.0\t255.255.255.255\t\x81\x5Ct\\n\t\\n\r\n"},
      {"only empty records: just the count",
       std::move(ModelBuilder().add(9, "", "").add(0xFFFFFFFF, "", "")), "2\r\n"},
      {"no records at all", ModelBuilder(), "0\r\n"},
  };
  for (Case& c : cases) {
    TempDir dir;
    WriteOutcome outcome = writeTextListing(c.model.model(), dir.file("ipdata.txt"));
    EXPECT_TRUE(outcome.written()) << c.name;
    EXPECT_EQ(outcome.size, c.listing.size()) << c.name;
    EXPECT_EQ(readFile(dir.file("ipdata.txt")), c.listing) << c.name;
  }
}

// The IPv6 listing: the same lines, addresses in RFC 5952 form (zero runs
// compressed, the mapped range in its dotted form), the same escapes.
TEST(TextListingTest, Ipv6LinesTakeTheRfc5952Forms) {
  Model6Builder b;
  b.add(Address6{0, 0}, "", "")
      .add(Address6{0, 1}, "loopback", "")
      .add(predecessor(kMappedFirst), "", "")
      .add(mappedAddress(0x01020304), "", "a\tb")
      .add(Address6{0x20010DB800000000ull, 0xFFFF}, "", "")
      .add(Address6{0x20010DB800010000ull, 0}, "\xB1\xB1\xBE\xA9", "\xB5\xE7\xD0\xC5")
      .add(kTopAddress6, "top", "end");
  TempDir dir;
  WriteOutcome outcome = writeTextListing6(b.model(), dir.file("ipdata6.txt"));
  EXPECT_TRUE(outcome.written());
  const std::string listing =
      "7\r\n"
      "::1\t::1\tloopback\t\r\n"
      "::ffff:0.0.0.0\t::ffff:1.2.3.4\t\ta\\tb\r\n"
      "2001:db8::1:0\t2001:db8:1::\t\xB1\xB1\xBE\xA9\t\xB5\xE7\xD0\xC5\r\n"
      "2001:db8:1::1\tffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff\ttop\tend\r\n";
  EXPECT_EQ(readFile(dir.file("ipdata6.txt")), listing);
  EXPECT_EQ(outcome.size, listing.size());
}

TEST(TextListingTest, ReplacesAnExistingFileWhole) {
  TempDir dir;
  writeFile(dir.file("ipdata.txt"), std::string(1000, 'z'));
  Model model = ModelBuilder().add(0xFFFFFFFF, "A", "B").take();
  ASSERT_TRUE(writeTextListing(model, dir.file("ipdata.txt")).written());
  EXPECT_EQ(readFile(dir.file("ipdata.txt")), "1\r\n0.0.0.0\t255.255.255.255\tA\tB\r\n");
}

TEST(TextListingTest, ReportsAnOutputItCannotWrite) {
  TempDir dir;
  Model model = ModelBuilder().add(0xFFFFFFFF, "A", "B").take();

  std::string missing = dir.file("no-such-folder/ipdata.txt");
  WriteOutcome outcome = writeTextListing(model, missing);
  EXPECT_EQ(outcome.status, WriteStatus::kCannotCreate);
  EXPECT_EQ(outcome.path, missing);
  EXPECT_EQ(outcome.error, kNoSuchFolderError);

  // A folder in the way: the file is written aside and cannot take its place.
  std::string folder = dir.file("taken");
  std::filesystem::create_directory(folder);
  writeFile(folder + "/keep", std::string("kept"));
  outcome = writeTextListing(model, folder);
  EXPECT_EQ(outcome.status, WriteStatus::kCannotWrite);
  EXPECT_EQ(outcome.path, folder);
  EXPECT_EQ(outcome.error, kFolderInTheWayError);
  EXPECT_EQ(readFile(folder + "/keep"), "kept");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"taken"}));  // no temporary file left
}

}  // namespace
}  // namespace gazet
