// gazet -g on real data: the full database is too large for gbwry.dat's
// 16-bit text indexes and is refused; its first 20,000 entries convert.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/coding.h"
#include "common/console.h"
#include "common/md5.h"
#include "source/qqwry_format.h"
#include "source/source_image.h"
#include "source/source_reader.h"
#include "tests/kit/missing_need.h"
#include "tests/kit/qqwry_builder.h"
#include "tests/kit/run_process.h"
#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {

// Both tests run the tool as a separate process with -g and judge it by its exit code, its printed
// lines and the files it leaves. For the conversion, firstEntries cuts a small input from the real
// database and keeps the decoded ranges as the expected answers. The written bytes are then parsed
// by hand: digest, then text table, then a lookup of each source range, which needs the texts
// collected before it.
const std::string kThanks = "    [感谢gbwry.dat格式说明的作者]\n";
const std::string kTooMany = "错误:IP数据已经超过gbwry.dat格式所能容纳的最大容量,不能转换.\n";
TEST(GbwryEndToEnd, RealDatabaseIsRefused) {
  std::string real = realDatabasePath();
  if (real.empty()) { GAZET_MISSING_NEED("real database not fetched"); }
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "over an existing file" : "no file before");
    TempDir dir;
    std::string out = dir.file("gbwry.dat");
    if (existing) writeFile(out, "an older gbwry.dat");
    ProcessResult r = runProcess({gazetToolPath(), "-i", real, "-g", "-o", out}, {"", kUtf8Console, ""});
    EXPECT_EQ(r.exitCode, 1);
    // Ending with these two lines also proves that no size summary follows the refusal.
    EXPECT_TRUE(r.out.ends_with("条有效数据\n" + kThanks + kTooMany)) << r.out;
    EXPECT_EQ(r.out.find("转换消耗"), std::string::npos);
    if (existing) {
      EXPECT_EQ(readFile(out), "an older gbwry.dat");
      // The listing must hold this one name, so a leftover temporary file would fail here too.
      EXPECT_EQ(dir.entries(), std::vector<std::string>{"gbwry.dat"});
    } else {
      EXPECT_TRUE(dir.entries().empty());
    }
  }
}

// Both bounds are inclusive; the texts are owned copies, since the image they were decoded from
// ends with firstEntries.
struct SourceRange {
  uint32_t start, end;
  std::string country, area;
};

// The first `count` entries of the real database, re-encoded by the fixture
// builder, and the ranges as decoded straight from the real file.
std::vector<uint8_t> firstEntries(const std::string& real, uint32_t count,
                                  std::vector<SourceRange>* ranges) {
  SourceImage image;
  QqwryHeader header;
  // Failure gives an empty result. With that, or with a database shorter than `count`, `ranges`
  // stays short, which the caller's size check catches.
  if (!loadSource(real, &image) || !decodeQqwryHeader(image.bytes(), &header)) return {};
  QqwryBuilder builder;
  for (uint32_t i = 0; i < count && i < header.entryCount; ++i) {
    QqwryEntry e;
    if (decodeQqwryEntry(image.bytes(), header.entryOffset(i), &e) != EntryStatus::kOk) return {};
    // The builder gets the texts untrimmed while `ranges` keeps them trimmed, so the tool has to
    // do the trimming itself to match.
    builder.add(e.start, e.end, e.country, e.area);
    ranges->push_back({e.start, e.end, std::string(trimSpaces(e.country)),
                       std::string(trimSpaces(e.area))});
  }
  return builder.build();
}

TEST(GbwryEndToEnd, ConvertsTheFirst20000EntriesOfTheRealDatabase) {
  std::string real = realDatabasePath();
  if (real.empty()) { GAZET_MISSING_NEED("real database not fetched"); }
  std::vector<SourceRange> ranges;
  std::vector<uint8_t> input = firstEntries(real, 20000, &ranges);
  ASSERT_EQ(ranges.size(), 20000u);
  TempDir dir;
  std::string in = dir.file("small.dat"), out = dir.file("gbwry.dat");
  writeFile(in, input);
  ProcessResult r = runProcess({gazetToolPath(), "-i", in, "-g", "-o", out}, {"", kUtf8Console, ""});
  ASSERT_EQ(r.exitCode, 0) << r.out;

  std::vector<uint8_t> file = readFileBytes(out);
  ASSERT_GE(file.size(), 26u);
  uint32_t n = getU32(&file[20]);
  uint32_t t = getU16(&file[24]);
  // Records take 12 bytes and text offsets 4: with n = 2 and t = 3 the offsets start at 50 and the
  // texts at 62. The size_t casts keep a corrupt count from wrapping before the size check.
  size_t offsetsAt = 26 + 12 * size_t(n), textsAt = offsetsAt + 4 * size_t(t);
  ASSERT_GE(file.size(), textsAt);
  EXPECT_EQ(getU32(&file[16]), 1u);
  EXPECT_GT(n, 1000u);
  EXPECT_LE(n, 20000u);
  EXPECT_GT(t, 1000u);
  uint8_t digest[kMd5Size];
  // The digest fills the first 16 bytes and covers all that follows them.
  ASSERT_TRUE(md5(ByteSpan(file).subspan(16), digest));
  EXPECT_TRUE(std::equal(digest, digest + kMd5Size, file.begin()));

  // The text area is the whole pool: offsets chain through the terminators
  // and the last text ends the file.
  std::vector<std::string> texts;
  // Offsets count from textsAt: "ab" followed by an empty text gives 0 and 3, and a total of 4. A
  // last text without its terminator would make the total one too large.
  size_t expectedOffset = 0;
  for (uint32_t i = 0; i < t; ++i) {
    uint32_t offset = getU32(&file[offsetsAt + 4 * i]);
    ASSERT_EQ(offset, expectedOffset) << "text " << i;
    const char* p = reinterpret_cast<const char*>(&file[textsAt + offset]);
    texts.emplace_back(p, std::find(p, reinterpret_cast<const char*>(file.data() + file.size()), '\0'));
    expectedOffset += texts.back().size() + 1;
  }
  EXPECT_EQ(textsAt + expectedOffset, file.size());

  // Every source entry with a place is answered by the record that covers
  // its start, with its own texts; an entry without one is not covered.
  auto covering = [&](uint32_t address) -> const uint8_t* {
    // Finds the first record whose last address is not below `address`, which relies on records in
    // ascending order without overlap. With records 10-19 and 30-39, address 25 stops at the
    // second, whose start of 30 rejects it.
    uint32_t lo = 0, hi = n;
    while (lo < hi) {
      uint32_t mid = lo + (hi - lo) / 2;
      if (getU32(&file[26 + 12 * size_t(mid) + 4]) < address) lo = mid + 1; else hi = mid;
    }
    if (lo == n) return nullptr;
    const uint8_t* rec = &file[26 + 12 * size_t(lo)];
    return getU32(rec) <= address ? rec : nullptr;
  };
  for (const SourceRange& s : ranges) {
    const uint8_t* rec = covering(s.start);
    if (s.country.empty() && s.area.empty()) {
      EXPECT_EQ(rec, nullptr) << s.start;
      continue;
    }
    ASSERT_NE(rec, nullptr) << s.start;
    // One record may span several source entries, so its end may lie beyond this one's, but never
    // before it.
    EXPECT_LE(s.end, getU32(rec + 4));
    // Both indexes are checked before they subscript `texts`.
    ASSERT_LT(getU16(rec + 8), t);
    ASSERT_LT(getU16(rec + 10), t);
    EXPECT_EQ(texts[getU16(rec + 8)], s.country) << s.start;
    EXPECT_EQ(texts[getU16(rec + 10)], s.area) << s.start;
  }

  std::string summary = "qqwry: " + std::to_string(input.size()) + "字节  gbwry: " +
                        std::to_string(file.size()) + "字节  压缩率: " +
                        formatGeneral(float(double(file.size()) / double(input.size()) * 100)) +
                        "%\n";
  EXPECT_NE(r.out.find(kThanks + summary + "转换消耗"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace gazet
