// What the tool prints of its writers' outcomes: the lines of each output,
// in order, byte for byte, and the timing and exit status they lead to.
#include "tool/outputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "common/file_output.h"
#include "export/gbwry_writer.h"
#include "tests/kit/captured_stdout.h"
#include "tests/kit/console_charset_scope.h"
#include "tests/kit/model6_builder.h"
#include "tests/kit/model_builder.h"
#include "tests/kit/output_errors.h"
#include "tests/kit/temp_dir.h"
#include "tool/driver.h"

namespace gazet {
namespace {

const std::string kPacking = "正在LZMA压缩,请稍等...\n";
const std::string kThanks = "    [感谢gbwry.dat格式说明的作者]\n";

// A few hundred ranges over a handful of places: a payload that packs well.
Model sampleModel() {
  ModelBuilder builder;
  // Range i ends at i * 1000 + 999, so the first is 0 to 999. i / 40 % 5 gives runs of 40 ranges
  // with the same country, "country 0" to "country 4", and i % 3 gives an area to one range in
  // three.
  for (uint32_t i = 0; i < 400; ++i) {
    builder.add(i * 1000 + 999, "country " + std::to_string(i / 40 % 5), i % 3 ? "" : "area");
  }
  return builder.take();
}

// A model whose gbwry.dat is `size` bytes: no records and one text, S = 26 +
// 4 + length + 1.
Model gbwryOfSize(uint64_t size) {
  Model model;
  // With size - 31 characters the sum is 26 + 4 + (size - 31) + 1 = size. A size below 31 would
  // wrap the unsigned subtraction.
  internText(model.texts, std::string(size_t(size - 31), 'x'));
  return model;
}

Model tooManyTextsForGbwry() {
  Model model;
  // Makes 65536 different texts, t0 to t65535. The counter has to be wider than 16 bits, or i <=
  // 65535 would stay true for ever.
  for (uint32_t i = 0; i <= 65535; ++i) {
    std::string text = "t";  // appended: GCC 12 warns falsely (-Wrestrict) of "t" + to_string
    text += std::to_string(i);
    internText(model.texts, text);
  }
  return model;
}

struct Converted {
  int status = 0;
  // Starts true, so false afterwards shows that writeConversion cleared it.
  bool printTiming = true;
  std::string printed;
};

// Modes: z is gazet.dat, l the same packed, g gbwry.dat, t the listing. The IPv6 model and the
// place fields stay empty, so "ipdb" in `input` changes the summary's label and nothing else.
Converted convert(Model model, const std::string& output, std::string_view mode,
            InputSummary input = {"qqwry", 100000}) {
  ConsoleCharsetScope utf8Console(ConsoleCharset::kUtf8);
  RunSettings settings;
  settings.outputPath = output;
  // Assigned for each mode, since the default is true and writeConversion tests this flag before
  // writeGbwry and writeText.
  settings.writeGazet = mode == "z" || mode == "l";
  settings.useLzma = mode == "l";
  settings.writeGbwry = mode == "g";
  settings.writeText = mode == "t";
  Converted run;
  Model6 noModel6;
  PlaceDetails noDetails;
  ConvertedInput converted{model, noModel6, noDetails, input};
  CapturedStdout capture;
  run.status = writeConversion(settings, converted, &run.printTiming);
  run.printed = capture.take();
  return run;
}

// Throws when there is no such file, which fails the calling test.
uint64_t sizeOf(const std::string& path) { return std::filesystem::file_size(path); }

TEST(ToolOutputs, EachOutputsLinesInOrder) {
  TempDir dir;
  const std::string out = dir.file("out");
  // Reads the size of `out` at the time of the call. The conversions here share that path, so each
  // summary has to be built before the next one runs.
  auto summary = [&](const std::string& label, const std::string& output, uint64_t input) {
    uint64_t size = sizeOf(out);
    char ratio[32];
    // Narrowed to float before %g prints six significant digits; printing the double could differ
    // in the last one.
    std::snprintf(ratio, sizeof ratio, "%g", double(float(double(size) / double(input) * 100.0)));
    return label + ": " + std::to_string(input) + "字节  " + output + ": " + std::to_string(size) +
           "字节  压缩率: " + ratio + "%\n";
  };
  Converted plain = convert(sampleModel(), out, "z");
  EXPECT_EQ(plain.printed, summary("qqwry", "gazet", 100000));
  const uint64_t plainSize = sizeOf(out);

  Converted packed = convert(sampleModel(), out, "l", {"ipdb", 4000});
  // The size before packing is that of the whole plain file, as the first conversion wrote it.
  EXPECT_EQ(packed.printed, kPacking + "压缩成功, 压缩前:" + std::to_string(plainSize) +
                                " 压缩后:" + std::to_string(sizeOf(out)) + "\n" +
                                summary("ipdb", "gazet", 4000));

  // A payload of 12 bytes does not pack: the code, then the plain file.
  Converted tiny = convert(ModelBuilder().add(0xFFFFFFFF, "", "").take(), out, "l");
  EXPECT_EQ(tiny.printed, kPacking + "无法压缩数据.错误代码:3\n" + summary("qqwry", "gazet", 100000));

  Converted gbwry = convert(sampleModel(), out, "g", {"qqwry", 800});
  EXPECT_EQ(gbwry.printed, kThanks + summary("qqwry", "gbwry", 800));

  Converted listing = convert(sampleModel(), out, "t");
  EXPECT_EQ(listing.printed, "");

  // A failed packing is no failed run: `tiny` too ends with kExitOk and keeps the timing line.
  for (const Converted& r : {plain, packed, tiny, gbwry, listing}) {
    EXPECT_EQ(r.status, kExitOk);
    EXPECT_TRUE(r.printTiming);
  }
}

// -6: gazet6.dat's lines as gazet.dat's, the listing silent, and a target
// that cannot be created named.
TEST(ToolOutputs, Ipv6OutputsLinesInOrder) {
  ConsoleCharsetScope utf8Console(ConsoleCharset::kUtf8);
  Model6Builder builder;
  for (uint64_t i = 0; i < 400; ++i) {
    // Range 0 ends where the high half is 2001:0:0:0 and the low half all ones, the
    // 2001::ffff:ffff:ffff:ffff of the listing below. Later ends lie 0x10000 apart in the high
    // half.
    builder.add(Address6{0x2001000000000000ull + i * 0x10000, UINT64_MAX}, "country " + std::to_string(i / 40 % 5),
                i % 3 ? "" : "area");
  }
  // Closes the address space after the 400 ranges, which makes the 401 records the listing counts.
  builder.add(kTopAddress6, "", "");
  Model6 model6 = builder.take();
  TempDir dir;
  const std::string out = dir.file("out"), missing = dir.file("no-such-folder/out");
  auto run = [&](const char* mode, const std::string& path) {
    RunSettings settings;
    settings.outputPath = path;
    settings.ipv6 = true;
    settings.useLzma = std::string(mode) == "l";
    // writeGazet keeps its default of true here, so writeText has to win for the listing to be
    // written.
    settings.writeText = std::string(mode) == "t";
    Model model;
    PlaceDetails details;
    ConvertedInput converted{model, model6, details, {"ipdb", 4000}};
    Converted r;
    CapturedStdout capture;
    r.status = writeConversion(settings, converted, &r.printTiming);
    r.printed = capture.take();
    EXPECT_TRUE(r.printTiming) << mode;
    return r;
  };
  auto summary = [&] {
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%g", double(float(double(sizeOf(out)) / 4000.0 * 100.0)));
    return "ipdb: 4000字节  gazet6: " + std::to_string(sizeOf(out)) + "字节  压缩率: " + ratio + "%\n";
  };
  Converted plain = run("z", out);
  EXPECT_EQ(plain.status, kExitOk);
  EXPECT_EQ(plain.printed, summary());
  const uint64_t plainSize = sizeOf(out);
  Converted packed = run("l", out);
  EXPECT_EQ(packed.status, kExitOk);
  EXPECT_LT(sizeOf(out), plainSize);
  EXPECT_EQ(packed.printed, kPacking + "压缩成功, 压缩前:" + std::to_string(plainSize) + " 压缩后:" +
                                std::to_string(sizeOf(out)) + "\n" + summary());
  Converted listing = run("t", out);
  EXPECT_EQ(listing.status, kExitOk);
  EXPECT_EQ(listing.printed, "");
  const std::string head = "401\r\n::\t2001::ffff:ffff:ffff:ffff\tcountry 0\tarea\r\n";
  EXPECT_EQ(readFile(out).substr(0, head.size()), head);

  const std::string reason = " (" + systemErrorText(kNoSuchFolderError) + ")\n";
  for (const char* mode : {"z", "l", "t"}) {
    Converted r = run(mode, missing);
    EXPECT_EQ(r.status, kExitFailed) << mode;
    // Packing happens before the file is opened, so in mode l its two lines come ahead of the
    // failure.
    const std::string packing = std::string(mode) == "l" ? kPacking + "压缩成功, 压缩前:" + std::to_string(plainSize) : "";
    EXPECT_EQ(r.printed.substr(0, packing.size()), packing) << mode;
    const std::string line = (std::string(mode) == "t" ? "无法生成" : "无法打开") + missing + reason;
    // Compares the end of the text. The min keeps the start offset from wrapping below zero when
    // less was printed than expected.
    EXPECT_EQ(r.printed.substr(r.printed.size() - std::min(line.size(), r.printed.size())), line) << mode;
  }
}

TEST(ToolOutputs, GbwryWarnsAboveWhatSomeReadersLoadAfterWriting) {
  TempDir dir;
  // The limit itself and one byte more, as the warning starts above the limit. Both print as 200%
  // of 5000000, because the extra byte adds 0.00002, past the six digits shown.
  for (uint64_t size : {kGbwryReaderLimit, kGbwryReaderLimit + 1}) {
    Converted r = convert(gbwryOfSize(size), dir.file("gbwry.dat"), "g", {"qqwry", 5000000});
    std::string warning = size > kGbwryReaderLimit ? "警告: gbwry大小超过了10M, 某些程序可能不会所装载它.\n" : "";
    EXPECT_EQ(r.printed, kThanks + warning + "qqwry: 5000000字节  gbwry: " + std::to_string(size) +
                             "字节  压缩率: 200%\n");
    EXPECT_EQ(sizeOf(dir.file("gbwry.dat")), size);
  }
}

TEST(ToolOutputs, RefusalsAndFailuresNameTheirCause) {
  TempDir dir;
  const std::string missing = dir.file("no-such-folder/out");
  const std::string reason = " (" + systemErrorText(kNoSuchFolderError) + ")\n";
  // Used for two texts of about half the limit each; the added b makes them differ, so they cannot
  // be stored as one.
  std::string half(size_t(kMaxRecordAreaSize / 2), 'a');
  struct Case {
    const char* name;
    Model model;
    std::string mode;
    std::string printed;
    bool printTiming;
  } cases[] = {
      {"gazet.dat not created", sampleModel(), "z", "无法打开" + missing + reason, true},
      {"gbwry.dat not created", sampleModel(), "g", kThanks + "无法生成" + missing + reason, true},
      {"listing not created", sampleModel(), "t", "无法生成" + missing + reason, true},
      {"too many texts for gbwry.dat", tooManyTextsForGbwry(), "g",
       kThanks + "错误:IP数据已经超过gbwry.dat格式所能容纳的最大容量,不能转换.\n", false},
      {"record area too large", ModelBuilder().add(0, half, half + "b").take(), "z",
       "记录区达到16777216字节,超出gazet.dat的24位偏移,未生成文件\n", true},
  };
  // Each case gets the path that cannot be created. The last two still name the amount of data as
  // the cause, so those checks come before the file is opened.
  for (Case& c : cases) {
    Converted r = convert(std::move(c.model), missing, c.mode);
    EXPECT_EQ(r.status, kExitFailed) << c.name;
    EXPECT_EQ(r.printed, c.printed) << c.name;
    EXPECT_EQ(r.printTiming, c.printTiming) << c.name;
  }

  // A folder in the way: the path and the system's reason.
  Converted r = convert(sampleModel(), dir.path(), "t");
  EXPECT_EQ(r.status, kExitFailed);
  const std::string head = "写入失败: " + dir.path() + " (";
  EXPECT_EQ(r.printed.substr(0, head.size()), head);
  // The system's wording varies, so just its frame is compared. More than the head and the two
  // closing characters means that a reason is there.
  EXPECT_GT(r.printed.size(), head.size() + 2);
  EXPECT_EQ(r.printed.substr(r.printed.size() - 2), ")\n");
}

TEST(ToolOutputs, PackingOnATerminalRedrawsItsLine) {
  ConsoleCharsetScope utf8Console(ConsoleCharset::kUtf8);
  const std::string line = "正在LZMA压缩,请稍等...";
  CapturedStdout capture;
  PackWatch watch = packingDisplay(true);
  watch.started();
  // Percentages are rounded down, and the line is redrawn when the number changes: 10 and 11 of
  // 1000 are both 1% and draw once, 999 is 99%.
  for (uint64_t done : {0u, 10u, 11u, 999u, 1000u}) watch.advanced(done, 1000);
  watch.finished(PackOutcome{kPackOk, true, 2000, 700});
  // Finishing overwrites " 100%" with five blanks and draws the bare line again before the result.
  EXPECT_EQ(capture.take(), line + "\r" + line + " 0%\r" + line + " 1%\r" + line + " 99%\r" + line +
                                " 100%\r" + line + "     \r" + line + "\n压缩成功, 压缩前:2000 压缩后:700\n");
}

TEST(ToolOutputs, SizeSummaryRatio) {
  ConsoleCharsetScope utf8Console(ConsoleCharset::kUtf8);
  struct Case {
    uint64_t input, output;
    const char* ratio;
  } cases[] = {{800, 250, "31.25"}, {3000, 1000, "33.3333"}, {100, 100, "100"}, {7, 1000, "14285.7"}};
  // The ratio is output / input * 100 in six significant digits without trailing zeros: 250 / 800
  // gives 31.25, and 1000 / 7 gives 14285.7, so more than 100% is possible.
  for (const Case& c : cases) {
    CapturedStdout capture;
    printSizeSummary({"qqwry", c.input}, "gazet", c.output);
    EXPECT_EQ(capture.take(), "qqwry: " + std::to_string(c.input) + "字节  gazet: " +
                                  std::to_string(c.output) + "字节  压缩率: " + c.ratio + "%\n");
  }
}

}  // namespace
}  // namespace gazet
