#include "tool/mmdb_export.h"

#include <ctime>

#include "common/console.h"

namespace gazet {

bool writeMmdbExport(const MmdbInput& mmdb, const std::string& outputPath, const InputSummary& input,
                     bool* printTiming) {
  const MmdbOutcome outcome = writeMmdbFile(mmdb, uint64_t(std::time(nullptr)), outputPath);
  switch (outcome.status) {
    case MmdbStatus::kTooLarge:
      printLine("错误:IP数据超过了MaxMind DB格式所能容纳的最大容量,未生成文件");
      *printTiming = false;
      return false;
    case MmdbStatus::kCannotWrite:
      return reportWrite(outcomeOf(outputPath, outcome.output, 0), kCannotProduceText);
    case MmdbStatus::kWritten:
      break;
  }
  printSizeSummary(input, "mmdb", outcome.fileSize);
  return true;
}

}  // namespace gazet
