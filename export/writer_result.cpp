/*
 * Turns a file output result into a writer's outcome: size survives only success, the error number
 * only failure.
 */
#include "export/writer_result.h"

namespace gazet {

WriteOutcome outcomeOf(const std::string& path, const OutputResult& result, uint64_t size) {
  switch (result.status) {
    case OutputStatus::kOk:
      return {WriteStatus::kWritten, path, 0, size};
    case OutputStatus::kCannotCreate:
      return {WriteStatus::kCannotCreate, path, result.error, 0};
    case OutputStatus::kCannotWrite:
      // The return below also catches a status outside the enum.
      break;
  }
  return {WriteStatus::kCannotWrite, path, result.error, 0};
}

}  // namespace gazet
