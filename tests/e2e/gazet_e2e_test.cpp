// gazet (plain) and gazet -l end to end: the tool converts a QQwry file, and
// every range of the model the walk makes from that file resolves through
// the written gazet.dat to exactly its texts, or to the unknown location for
// empty ranges. Checked on a fixture and on the real database.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/console.h"
#include "gazetfmt/gazet_format.h"
#include "tests/kit/captured_stdout.h"
#include "tests/kit/missing_need.h"
#include "tests/kit/qqwry_builder.h"
#include "tests/kit/real_gazet.h"
#include "tests/kit/run_process.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/written_gazet.h"

namespace gazet {
namespace {

// The model the tool builds from `path`, built here by the same walk.
bool readModel(const std::string& path, Model* model, uint32_t* inputSize) {
  CapturedStdout capture;
  bool ok = readQqwryModel(path, "", model, inputSize);
  capture.take();
  return ok;
}

struct Converted {
  ProcessResult run;
  Bytes file;
  Bytes plain;  // the plain image, unpacked when packed
  GazetHeader header;
};

Converted convert(const std::string& input, const std::string& output, bool useLzma) {
  Converted c;
  std::vector<std::string> argv = {gazetToolPath(), "-i", input, "-o", output};
  if (useLzma) argv.push_back("-l");
  c.run = runProcess(argv, {"", kUtf8Console, ""});
  if (!fileExists(output)) return c;
  c.file = readFileBytes(output);
  EXPECT_TRUE(GazetHeader::decodeFrom(ByteSpan(c.file), &c.header));
  EXPECT_TRUE(plainImageOf(c.file, &c.plain));
  return c;
}

std::string sizeReport(uint64_t input, uint64_t image) {
  return "qqwry: " + std::to_string(input) + "字节  gazet: " + std::to_string(image) +
         "字节  压缩率: " + formatGeneral(float(double(image) / double(input) * 100)) + "%\n";
}

// Runs both conversions of `input` and checks the lines, the files and
// every range of the model.
void checkConversions(const std::string& input) {
  Model model;
  uint32_t inputSize = 0;
  ASSERT_TRUE(readModel(input, &model, &inputSize));
  TempDir dir;
  Converted plain = convert(input, dir.file("plain.dat"), false);
  Converted packed = convert(input, dir.file("packed.dat"), true);
  const std::string counted = "共有" + std::to_string(model.ranges.validCount) + "条有效数据\n";

  ASSERT_EQ(plain.run.exitCode, 0) << plain.run.out;
  EXPECT_NE(plain.run.out.find(counted + sizeReport(inputSize, plain.file.size()) + "转换消耗"),
            std::string::npos)
      << plain.run.out;
  EXPECT_EQ(plain.header.packedFlag, 0);
  EXPECT_EQ(plain.header.recordCount, model.ranges.validCount);

  ASSERT_EQ(packed.run.exitCode, 0) << packed.run.out;
  ASSERT_EQ(packed.header.packedFlag, 1) << packed.run.out;
  EXPECT_NE(packed.run.out.find(counted + "正在LZMA压缩,请稍等...\n压缩成功, 压缩前:" +
                                std::to_string(plain.file.size()) + " 压缩后:" +
                                std::to_string(packed.file.size()) + "\n" +
                                sizeReport(inputSize, packed.file.size()) + "转换消耗"),
            std::string::npos)
      << packed.run.out;
  // Unpacked, the packed file is the plain one apart from the header's
  // seal, build time and packed fields.
  ASSERT_EQ(packed.plain.size(), plain.file.size());
  EXPECT_TRUE(std::equal(packed.plain.begin() + kGazetHeaderSize, packed.plain.end(),
                         plain.file.begin() + kGazetHeaderSize));
  EXPECT_TRUE(std::equal(packed.plain.begin() + GazetHeader::kPackedFieldsEnd,
                         packed.plain.begin() + kGazetHeaderSize,
                         plain.file.begin() + GazetHeader::kPackedFieldsEnd));

  for (const Converted* c : {&plain, &packed}) {
    GazetView view;
    ASSERT_TRUE(openGazetView(ByteSpan(c->plain), &view));
    std::string first;
    EXPECT_EQ(countWrongAnswers(view, model, &first), 0u)
        << (c == &plain ? "plain: " : "packed: ") << first;
  }
}

TEST(GazetEndToEnd, FixtureRangesResolveThroughPlainAndPackedFiles) {
  // Stretches of one place with others mixed in, places sharing a country or
  // an area, a hole (a gap record), empty texts, a text used as a country
  // and as an area, and a last range up to the top address.
  QqwryBuilder b;
  const char* places[][2] = {
      {"\xd6\xd0\xb9\xfa", "\xb1\xb1\xbe\xa9"}, {"\xd6\xd0\xb9\xfa", "\xc9\xcf\xba\xa3"},
      {"\xc3\xc0\xb9\xfa", "\xb1\xb1\xbe\xa9"}, {"\xb1\xb1\xbe\xa9", ""},
      {"", "\xc9\xcf\xba\xa3"},                  {"IANA", "CZ88.NET"},
  };
  uint32_t start = 0;
  for (uint32_t i = 0; i < 400; ++i) {
    uint32_t pick = (i % 3 == 0) ? (i / 50) % 6 : (i * 7 + i / 13) % 6;
    uint32_t size = 1 + (i * 2654435761u) % 70000;
    if (i == 200) start += 5000;  // a hole
    b.add(start, start + size - 1, places[pick][0], places[pick][1]);
    start += size;
  }
  b.add(start, 0xFFFFFFFF, "IANA", "");
  TempDir dir;
  writeFile(dir.file("qqwry.dat"), b.build());
  checkConversions(dir.file("qqwry.dat"));
}

TEST(GazetEndToEnd, RealDatabaseResolvesThroughPlainAndPackedFiles) {
  std::string real = realDatabasePath();
  if (real.empty()) { GAZET_MISSING_NEED("real database not fetched"); }
  checkConversions(real);
}

TEST(GazetEndToEnd, OutputThatCannotBeCreatedFailsTheRun) {
  QqwryBuilder b;
  b.add(0, 99, "IANA", "").add(100, 0xFFFFFFFF, "CZ88.NET", "");
  TempDir dir;
  writeFile(dir.file("qqwry.dat"), b.build());
  std::string out = dir.file("missing") + "/gazet.dat";
  ProcessResult r = runProcess({gazetToolPath(), "-i", dir.file("qqwry.dat"), "-o", out},
                               {"", kUtf8Console, ""});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("条有效数据\n无法打开" + out + " (No such file or directory)\n转换消耗"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("qqwry: "), std::string::npos) << r.out;
  EXPECT_TRUE(r.out.ends_with("秒\n")) << r.out;
}

}  // namespace
}  // namespace gazet
