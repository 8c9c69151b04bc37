#include "export/gazet_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <tuple>

#include "common/crc32.h"
#include "export/gazet_builder.h"
#include "gazetfmt/packed_block.h"
#include "tests/kit/captured_stdout.h"
#include "tests/kit/model_builder.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/written_gazet.h"

namespace gazet {
namespace {

const uint32_t kSomeTime = packBuildTime({2005, 6, 15, 13, 45, 30});

// A few hundred ranges over a handful of places: spans, details, and a
// payload that packs well.
Model sampleModel() {
  ModelBuilder builder;
  for (uint32_t i = 0; i < 400; ++i) {
    std::string country = "country " + std::to_string(i / 40 % 5);
    std::string area = (i % 3 == 0) ? "area " + std::to_string(i % 11) : "";
    builder.add(i * 1000 + 999, country, area);
  }
  return builder.take();
}

struct Written {
  WriteOutcome outcome;
  std::string printed;
  Bytes file;
  uint64_t areaSize = 0;
  std::vector<IndexEntry> spans, details;
};

Written writeModel(Model model, const std::string& path, bool useLzma,
                   PackDisplay display = PackDisplay::kLines, uint32_t inputSize = 100000) {
  Written w;
  EncodedGazet encoded;
  EXPECT_TRUE(encodeGazetRecords(model, &encoded));
  w.areaSize = encoded.area.size();
  w.spans.assign(encoded.spanEntries.begin(), encoded.spanEntries.end());
  w.details.assign(encoded.detailEntries.begin(), encoded.detailEntries.end());
  CapturedStdout capture;
  w.outcome = writeGazetFile(encoded, model.ranges.validCount, kSomeTime,
                             GazetOutputSettings{path, useLzma, inputSize}, display);
  w.printed = capture.take();
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) w.file = readFileBytes(path);
  return w;
}

std::string reportLine(uint64_t input, uint64_t image) {
  CapturedStdout capture;
  printSizeReport(input, image);
  return capture.take();
}

TEST(GazetWriter, PlainFileLayoutAndSeal) {
  struct Case {
    const char* what;
    Model model;
  } cases[] = {{"sample", sampleModel()},
               {"fewer than 17 ranges: no span", ModelBuilder().add(9, "a", "b").add(19, "c", "").take()},
               {"no ranges at all", Model()}};
  TempDir dir;
  for (Case& c : cases) {
    Written w = writeModel(std::move(c.model), dir.file("gazet.dat"), false);
    ASSERT_TRUE(w.outcome.written) << c.what;
    const uint64_t s = w.spans.size(), d = w.details.size();
    ASSERT_EQ(w.file.size(), kGazetHeaderSize + w.areaSize + kIndexEntrySize * (s + d)) << c.what;
    GazetHeader h;
    ASSERT_TRUE(GazetHeader::decodeFrom(ByteSpan(w.file), &h));
    EXPECT_EQ(h.checksum, crc32(ByteSpan(w.file).subspan(GazetHeader::kSealedFrom))) << c.what;
    EXPECT_EQ(w.file[GazetHeader::kVersionAt], 3);
    EXPECT_EQ(h.buildTime, kSomeTime);
    EXPECT_EQ(w.file[GazetHeader::kLayoutTagAt], 3);
    EXPECT_EQ(h.recordAreaOffset, 57u);
    // The reserved fields, the flag and the packed fields.
    for (size_t i = GazetHeader::kReserved18At; i < GazetHeader::kPackedFieldsEnd; ++i) {
      EXPECT_EQ(w.file[i], 0) << c.what << " byte " << i;
    }
    EXPECT_EQ(h.spanIndexOffset, kGazetHeaderSize + w.areaSize) << c.what;
    EXPECT_EQ(h.spanIndexLast, uint32_t(s - 1)) << c.what;  // 0xFFFFFFFF when empty
    EXPECT_EQ(h.detailIndexOffset, kGazetHeaderSize + w.areaSize + kIndexEntrySize * s) << c.what;
    EXPECT_EQ(h.detailIndexLast, uint32_t(d - 1)) << c.what;
    for (uint64_t k = 0; k < s + d; ++k) {
      IndexEntry e = IndexEntry::decodeFrom(w.file.data() + h.spanIndexOffset + kIndexEntrySize * k);
      const IndexEntry& want = k < s ? w.spans[size_t(k)] : w.details[size_t(k - s)];
      EXPECT_EQ(e.start, want.start);
      EXPECT_EQ(e.areaOffset, want.areaOffset);
    }
    // Without packing the size report is the only line.
    EXPECT_EQ(w.printed, reportLine(100000, w.file.size())) << c.what;
  }
}

TEST(GazetWriter, PackedFileDiffersFromPlainOnlyInPackedFieldsAndPayload) {
  TempDir dir;
  Written plain = writeModel(sampleModel(), dir.file("plain.dat"), false);
  Written packed = writeModel(sampleModel(), dir.file("packed.dat"), true);
  ASSERT_TRUE(packed.outcome.written);
  const uint64_t payload = plain.file.size() - kGazetHeaderSize;
  const uint64_t block = packed.file.size() - kGazetHeaderSize;
  ASSERT_LT(block, payload);

  GazetHeader hp, hz;
  ASSERT_TRUE(GazetHeader::decodeFrom(ByteSpan(plain.file), &hp));
  ASSERT_TRUE(GazetHeader::decodeFrom(ByteSpan(packed.file), &hz));
  EXPECT_EQ(hz.checksum, crc32(ByteSpan(packed.file).subspan(GazetHeader::kSealedFrom)));
  EXPECT_EQ(hz.packedFlag, 1);
  EXPECT_EQ(hz.packedOffset, 57u);
  EXPECT_EQ(hz.packedLength, block);
  EXPECT_EQ(hz.unpackedLength, payload);
  // Every other header byte is the plain file's.
  for (size_t i = GazetHeader::kSealedFrom; i < kGazetHeaderSize; ++i) {
    if (i >= GazetHeader::kPackedFieldsFrom && i < GazetHeader::kPackedFieldsEnd) continue;
    EXPECT_EQ(packed.file[i], plain.file[i]) << "header byte " << i;
  }
  // The block head: property byte of lc 3, lp 0, pb 2; the dictionary the
  // payload's length; the payload length as u64.
  PackedHead head;
  ASSERT_TRUE(PackedHead::decodeFrom(ByteSpan(packed.file).subspan(kGazetHeaderSize), &head));
  EXPECT_EQ(head.properties[0], 0x5D);
  EXPECT_EQ(getU32(head.properties + 1), payload);
  EXPECT_EQ(head.payloadLength, payload);
  Bytes unpacked;
  ASSERT_TRUE(plainImageOf(packed.file, &unpacked));
  EXPECT_TRUE(std::equal(unpacked.begin() + kGazetHeaderSize, unpacked.end(),
                         plain.file.begin() + kGazetHeaderSize, plain.file.end()));
  EXPECT_EQ(unpacked.size(), plain.file.size());

  EXPECT_EQ(packed.printed, "正在LZMA压缩,请稍等...\n压缩成功, 压缩前:" + std::to_string(kGazetHeaderSize + payload) +
                                " 压缩后:" + std::to_string(kGazetHeaderSize + block) + "\n" +
                                reportLine(100000, kGazetHeaderSize + block));
}

TEST(GazetWriter, ImageAssembledInMemoryIsTheFileWritten) {
  TempDir dir;
  for (bool useLzma : {false, true}) {
    Written written = writeModel(sampleModel(), dir.file("gazet.dat"), useLzma);
    Model model = sampleModel();
    EncodedGazet encoded;
    ASSERT_TRUE(encodeGazetRecords(model, &encoded));
    HugePageBytes image;
    CapturedStdout capture;
    ASSERT_TRUE(assembleGazetImage(encoded, model.ranges.validCount, kSomeTime, useLzma,
                                   PackDisplay::kLines, &image));
    std::string printed = capture.take();
    EXPECT_EQ(Bytes(image.begin(), image.end()), written.file) << useLzma;
    // Only the packing lines: the size report belongs to the file.
    EXPECT_EQ(printed.find("qqwry: "), std::string::npos) << printed;
    EXPECT_EQ(printed.empty(), !useLzma) << printed;
  }
}

TEST(GazetWriter, PackingProgressRedrawsItsLineOnATerminal) {
  TempDir dir;
  Written w = writeModel(sampleModel(), dir.file("gazet.dat"), true, PackDisplay::kInPlace);
  const std::string line = "正在LZMA压缩,请稍等...";
  EXPECT_EQ(w.printed.rfind(line, 0), 0u) << w.printed;
  EXPECT_NE(w.printed.find("\r" + line + " 100%"), std::string::npos) << w.printed;
  EXPECT_NE(w.printed.find("\r" + line + "     \r" + line + "\n压缩成功, 压缩前:"), std::string::npos)
      << w.printed;
  EXPECT_EQ(w.printed.find('\n'), w.printed.find("\n压缩成功"));
}

TEST(GazetWriter, PayloadTooSmallToPackIsWrittenPlainAfterTheErrorLine) {
  TempDir dir;
  // One range of the empty location over all addresses: a 5-byte record
  // and one index entry make a payload of 12 bytes.
  Written w = writeModel(ModelBuilder().add(0xFFFFFFFF, "", "").take(), dir.file("gazet.dat"), true);
  ASSERT_TRUE(w.outcome.written);
  ASSERT_EQ(w.file.size(), kGazetHeaderSize + 5 + kIndexEntrySize);
  EXPECT_EQ(w.file[GazetHeader::kPackedFlagAt], 0);
  EXPECT_EQ(w.printed, "正在LZMA压缩,请稍等...\n无法压缩数据.错误代码:3\n" + reportLine(100000, 69));
}

TEST(GazetWriter, SizeReportRatio) {
  struct Case {
    uint64_t input, image;
    const char* ratio;
  } cases[] = {{800, 250, "31.25"}, {3000, 1000, "33.3333"}, {100, 100, "100"}, {7, 1000, "14285.7"}};
  for (const Case& c : cases) {
    EXPECT_EQ(reportLine(c.input, c.image), "qqwry: " + std::to_string(c.input) + "字节  gazet: " +
                                                std::to_string(c.image) + "字节  压缩率: " + c.ratio +
                                                "%\n");
  }
}

TEST(GazetWriter, OutputThatCannotBeWrittenIsReportedAndNothingElse) {
  TempDir dir;
  std::string missing = dir.file("no-such-dir") + "/gazet.dat";
  Written w = writeModel(sampleModel(), missing, false);
  EXPECT_FALSE(w.outcome.written);
  EXPECT_TRUE(w.outcome.printTiming);
  EXPECT_EQ(w.printed, "无法打开" + missing + "\n");

  // A directory in the way: the rename fails and the directory stays.
  std::string directory = dir.file("taken");
  ASSERT_TRUE(std::filesystem::create_directory(directory));
  w = writeModel(sampleModel(), directory, false);
  EXPECT_FALSE(w.outcome.written);
  EXPECT_EQ(w.printed.rfind("写入失败: " + directory, 0), 0u) << w.printed;
  EXPECT_EQ(w.printed.find("qqwry: "), std::string::npos);
  struct stat st;
  ASSERT_EQ(::stat(directory.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"taken"}));  // no temporary file left
}

TEST(GazetWriter, RecordAreaOf16MiBIsRefusedAndTheOldFileKept) {
  // One range whose two new texts make the record area exactly `area`
  // bytes: head, country and terminator, area and terminator.
  struct Case {
    uint64_t area;
    bool written;
  } cases[] = {{kMaxRecordAreaSize - 1, true}, {kMaxRecordAreaSize, false}};
  TempDir dir;
  for (const Case& c : cases) {
    const std::string path = dir.file("gazet.dat");
    writeFile(path, std::string("old content"));
    std::string country(size_t(c.area / 2), 'c');
    std::string area(size_t(c.area - 3 - country.size()), 'a');
    Model model = ModelBuilder().add(0, country, area).take();
    CapturedStdout capture;
    WriteOutcome outcome = buildGazetFile(model, GazetOutputSettings{path, false, 1000});
    std::string printed = capture.take();
    EXPECT_EQ(outcome.written, c.written) << c.area;
    EXPECT_TRUE(outcome.printTiming);
    if (c.written) {
      EXPECT_EQ(readFileBytes(path).size(), kGazetHeaderSize + c.area + kIndexEntrySize);
    } else {
      EXPECT_EQ(printed, "记录区达到16777216字节,超出gazet.dat的24位偏移,未生成文件\n");
      EXPECT_EQ(readFile(path), "old content");
    }
  }
}

TEST(GazetWriter, BuildTimeIsTheLocalTimeOfWriting) {
  TempDir dir;
  auto fields = [](uint32_t packed) {
    BuildTime t = unpackBuildTime(packed);
    return std::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second);
  };
  uint32_t before = currentBuildTime();
  Model model = sampleModel();
  CapturedStdout capture;
  ASSERT_TRUE(buildGazetFile(model, GazetOutputSettings{dir.file("gazet.dat"), false, 1}).written);
  capture.take();
  uint32_t after = currentBuildTime();
  GazetHeader h;
  ASSERT_TRUE(GazetHeader::decodeFrom(ByteSpan(readFileBytes(dir.file("gazet.dat"))), &h));
  EXPECT_LE(fields(before), fields(h.buildTime));
  EXPECT_LE(fields(h.buildTime), fields(after));
}

}  // namespace
}  // namespace gazet
