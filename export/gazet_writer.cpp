#include "export/gazet_writer.h"

#include <cstring>
#include <ctime>

#include "common/console.h"
#include "common/file_output.h"
#include "common/terminal.h"
#include "gazetfmt/gazet_format.h"
#include "gazetfmt/packed_block.h"

namespace gazet {
namespace {

constexpr const char* kPackingText = "正在LZMA压缩,请稍等...";
// Wide enough to blank the longest progress suffix, " 100%".
constexpr const char* kProgressBlank = "     ";

PackCode packWithDisplay(ByteSpan payload, Bytes* block, PackDisplay display) {
  if (display == PackDisplay::kLines) {
    printLine(kPackingText);
    return packPayload(payload, block);
  }
  ConsoleLine().text(kPackingText).endNoNewline();
  int shown = -1;
  PackCode code = packPayload(payload, block, [&](uint64_t done, uint64_t total) {
    int percent = total == 0 ? 100 : int(done * 100 / total);
    if (percent == shown) return;
    shown = percent;
    ConsoleLine().raw("\r").text(kPackingText).raw(" ").number(uint64_t(percent)).raw("%").endNoNewline();
  });
  // Leave the line as it reads without progress.
  ConsoleLine().raw("\r").text(kPackingText).raw(kProgressBlank).raw("\r").text(kPackingText).end();
  return code;
}

// Replaces the payload behind the header by its packed block when packing
// succeeds and gains; otherwise the image stays plain.
void packPayload(HugePageBytes& image, GazetHeader& header, PackDisplay display) {
  const uint64_t payloadSize = image.size() - kGazetHeaderSize;
  Bytes block;
  PackCode code = packWithDisplay(ByteSpan(image).subspan(kGazetHeaderSize), &block, display);
  if (code != kPackOk) {
    ConsoleLine().text("无法压缩数据.错误代码:").signedNumber(code).end();
    return;
  }
  if (block.size() >= payloadSize) return;
  image.resize(kGazetHeaderSize + block.size());
  std::memcpy(image.data() + kGazetHeaderSize, block.data(), block.size());
  header.markPacked(uint32_t(block.size()), uint32_t(payloadSize));
  ConsoleLine()
      .text("压缩成功, 压缩前:")
      .number(kGazetHeaderSize + payloadSize)
      .text(" 压缩后:")
      .number(image.size())
      .end();
}

void appendIndex(HugePageBytes& image, const HugePageVector<IndexEntry>& entries) {
  size_t at = image.size();
  image.resize(at + entries.size() * kIndexEntrySize);
  for (const IndexEntry& e : entries) {
    e.encodeTo(image.data() + at);
    at += kIndexEntrySize;
  }
}

}  // namespace

PackDisplay packDisplayForStdout() {
  return standardOutputIsTerminal() ? PackDisplay::kInPlace : PackDisplay::kLines;
}

uint32_t currentBuildTime() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return packBuildTime(BuildTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                 local.tm_hour, local.tm_min, local.tm_sec});
}

bool assembleGazetImage(EncodedGazet& encoded, uint32_t recordCount, uint32_t buildTime,
                        bool useLzma, PackDisplay display, HugePageBytes* image) {
  const uint64_t areaSize = encoded.area.size();
  if (!checkRecordAreaSize(areaSize)) return false;
  const uint32_t spanCount = uint32_t(encoded.spanEntries.size());
  const uint32_t detailCount = uint32_t(encoded.detailEntries.size());

  GazetHeader header;
  header.buildTime = buildTime;
  header.recordCount = recordCount;
  header.spanIndexOffset = uint32_t(kGazetHeaderSize + areaSize);
  header.spanIndexLast = spanCount - 1;  // an empty index wraps to kEmptyIndexLast
  header.detailIndexOffset = header.spanIndexOffset + spanCount * uint32_t(kIndexEntrySize);
  header.detailIndexLast = detailCount - 1;

  // The area already sits behind the header's room; the indexes follow it.
  *image = std::move(encoded.area.bytes);
  encoded.area = {};
  appendIndex(*image, encoded.spanEntries);
  appendIndex(*image, encoded.detailEntries);
  encoded.spanEntries = {};
  encoded.detailEntries = {};

  if (useLzma) packPayload(*image, header, display);

  // The seal covers everything behind itself, the packed form when packed.
  header.encodeTo(image->data());
  sealImage(image->data(), image->size());
  return true;
}

WriteOutcome writeGazetFile(EncodedGazet& encoded, uint32_t recordCount, uint32_t buildTime,
                            const GazetOutputSettings& settings, PackDisplay display) {
  HugePageBytes image;
  if (!assembleGazetImage(encoded, recordCount, buildTime, settings.useLzma, display, &image)) {
    return kOutputFailed;
  }
  OutputResult result = writeWholeFile(settings.outputPath, ByteSpan(image));
  const uint64_t imageSize = image.size();
  image = {};
  if (!reportOutputResult(settings.outputPath, result, "无法打开")) return kOutputFailed;
  printSizeReport(settings.inputSize, imageSize);
  return kOutputWritten;
}

void printSizeReport(uint64_t inputSize, uint64_t imageSize) {
  float ratio = float(double(imageSize) / double(inputSize) * 100.0);
  ConsoleLine()
      .text("qqwry: ")
      .number(inputSize)
      .text("字节  ")
      .text("gazet: ")
      .number(imageSize)
      .text("字节  ")
      .text("压缩率: ")
      .general(ratio)
      .text("%")
      .end();
}

}  // namespace gazet
