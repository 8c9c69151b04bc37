// gazet -m as a user runs it: the file it writes, its lines, and a target
// it cannot write.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "common/console.h"
#include "export/mmdb_format.h"
#include "tests/kit/e2e_helpers.h"
#include "tests/kit/qqwry_builder.h"
#include "tests/kit/run_process.h"
#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {

std::vector<uint8_t> smallDatabase() {
  return QqwryBuilder()
      .add(0, 0x00FFFFFF, "IANA", gbk("保留地址"))
      .add(0x01000000, 0x010000FF, gbk("美国"), "CZ88.NET")
      .add(0x01000300, 0xFFFFFFFF, gbk("纯真网络"), gbk("2024年01月17日IP数据"))
      .build();
}

TEST(MmdbToolEndToEnd, WritesTheExportAndItsSummary) {
  struct Case {
    std::vector<std::string> args;
    // In the second case the name gazet.dat comes out as gazet.mmdb; the third case's own name is
    // kept.
    std::string written;
  } cases[] = {
      {{"-m"}, "gazet.mmdb"},
      {{"--mmdb", "-o", "gazet.dat"}, "gazet.mmdb"},
      {{"-m", "-l", "-o", "other.mmdb"}, "other.mmdb"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    writeFile(dir.file("qqwry.dat"), smallDatabase());
    ProcessResult r = runGazet(c.args, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.out;
    // The output is listed first because both expected names sort before qqwry.dat. A leftover
    // temporary file would make the lists differ.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{c.written, "qqwry.dat"}));
    const std::vector<uint8_t> file = readFileBytes(dir.file(c.written));
    const std::string text(file.begin(), file.end());
    EXPECT_NE(text.rfind(kMmdbMetadataMarker), std::string::npos);
    const std::string input = std::to_string(readFileBytes(dir.file("qqwry.dat")).size());
    // Both sizes come from the files on disk, so the summary must state them exactly; the ratio
    // and the time are matched by form.
    EXPECT_TRUE(std::regex_match(r.out, std::regex("gazet 0.2.2c\n共有3条有效数据\nqqwry: " + input +
                                                   "字节  mmdb: " + std::to_string(file.size()) +
                                                   "字节  压缩率: [0-9.]+%\n转换消耗[0-9.]+秒\n")))
        << r.out;
  }
}

TEST(MmdbToolEndToEnd, ATargetThatCannotBeWrittenFailsTheRun) {
  TempDir dir;
  writeFile(dir.file("qqwry.dat"), smallDatabase());
  // A plain file stands where the path needs a folder, so the write fails for root as well, which
  // permission bits would not achieve.
  writeFile(dir.file("file"), std::string("not a folder"));
  ProcessResult r = runGazet({"-m", "-o", "file/gazet.mmdb"}, dir.path());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(std::regex_match(r.out, std::regex("gazet 0.2.2c\n共有3条有效数据\n无法生成file/gazet.mmdb \\([^)]+\\)\n"
                                                 "转换消耗[0-9.]+秒\n")))
      << r.out;
  EXPECT_EQ(readFile(dir.file("file")), "not a folder");
}

}  // namespace
}  // namespace gazet
