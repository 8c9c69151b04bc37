#include "library/load_report.h"

#include "library/status_texts.h"

namespace gazet {

LoadMessage loadMessageFor(LoadStatus status, const std::string& path, bool gbk) {
  const StatusText& row = statusTextOf(status);
  std::string text = gbk ? row.gbk : row.utf8;
  if (row.form == ReportForm::kPathUnderCaption) return {path, text};
  return {text, ""};
}

std::string messageLine(const LoadMessage& message) {
  if (message.caption.empty()) return message.text;
  return message.caption + ": " + message.text;
}

}  // namespace gazet
