// The library's one table of its status texts, UTF-8 and GBK side by side:
// what gazet_status_text and gazet_status_text_gbk answer, and what the
// classic exports' load report shows (a message box on Windows, a line on
// standard error elsewhere).
#pragma once

#include <optional>
#include <span>

#include "library/load_status.h"

namespace gazet {

// How the load report shows a failure's text.
enum class ReportForm {
  kText,               // the text alone, without a caption
  kPathUnderCaption,   // the data file's path, with the text as the caption
};

struct StatusText {
  int code;                         // GAZET_*, as the handle functions return it
  std::optional<LoadStatus> load;   // the load status it reports, if it is one
  ReportForm form;
  const char* utf8;
  const char* gbk;                  // the GBK bytes of utf8
};

// Every row of the table.
std::span<const StatusText> statusTexts();

// The row of a status code; "未知状态" for a code of none.
const StatusText& statusTextOf(int code);

// The row of a load status.
const StatusText& statusTextOf(LoadStatus status);

}  // namespace gazet
