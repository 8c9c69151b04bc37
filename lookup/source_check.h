// --verify: every range of a QQwry database, looked up through the library,
// must come back with its own texts.
#pragma once

#include <string>

namespace gazet {

struct CheckCounts {
  uint64_t ranges = 0;  // ranges checked
  uint64_t failed = 0;  // ranges with at least one wrong answer
};

// Reads the database (its reader prints why when it cannot) and looks up
// each range's start, end and middle: a range with a place must give its
// country and area text, an empty range "未知数据" and "". Prints the first
// few wrong answers and the counts. False when the database cannot be read.
bool checkAgainstSource(const std::string& qqwryPath, const std::string& discardText,
                        CheckCounts* counts);

}  // namespace gazet
