#include "export/writer_result.h"

#include "common/console.h"

namespace gazet {

bool reportOutputResult(const std::string& path, const OutputResult& result,
                        std::string_view cannotCreateText, CannotCreateLine form) {
  switch (result.status) {
    case OutputStatus::kOk:
      return true;
    case OutputStatus::kCannotCreate:
      if (form == CannotCreateLine::kTextOnly) {
        printLine(cannotCreateText);
      } else {
        ConsoleLine().text(cannotCreateText).raw(path).end();
      }
      return false;
    case OutputStatus::kCannotWrite:
      printWriteFailure(path, result);
      return false;
  }
  return false;
}

}  // namespace gazet
