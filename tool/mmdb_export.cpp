/*
 * Writes a MaxMind DB file with the current time as its build time, then prints its size beside
 * the input's, or the reason it was not written.
 */
#include "tool/mmdb_export.h"

#include <ctime>

#include "common/console.h"

namespace gazet {

WriteOutcome writeMmdbExport(const MmdbInput& input, const std::string& outputPath, uint32_t inputSize) {
  const MmdbOutcome outcome = writeMmdbFile(input, uint64_t(std::time(nullptr)), outputPath);
  switch (outcome.status) {
    case MmdbStatus::kTooLarge:
      printLine("错误:IP数据超过了MaxMind DB格式所能容纳的最大容量,未生成文件");
      return {false, false};
    case MmdbStatus::kCannotWrite:
      reportOutputResult(outputPath, outcome.output, "无法生成");
      return kOutputFailed;
    case MmdbStatus::kWritten:
      break;
  }
  // Above 100 the export is larger than its input: 30 bytes from 20 give 150.
  const float ratio = float(double(outcome.fileSize) / double(inputSize) * 100);
  ConsoleLine()
      .text("qqwry: ").number(inputSize).text("字节  ")
      .text("mmdb: ").number(outcome.fileSize).text("字节  ")
      .text("压缩率: ").general(ratio).text("%")
      .end();
  return kOutputWritten;
}

}  // namespace gazet
