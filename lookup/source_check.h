// --verify: every IPv4 range of a database (QQwry or ipdb, as the tool
// reads it), looked up through the library (the handle, and the classic
// GetAddressInt with the same file loaded), must come back with its own
// texts.
#pragma once

#include <cstdint>
#include <string>

#include "lookup/library_binding.h"

namespace gazet {

struct CheckCounts {
  uint64_t ranges = 0;  // ranges checked
  uint64_t failed = 0;  // ranges with at least one wrong answer
};

// Reads the database (printing the reader's lines, and why when it cannot) and looks up
// each range's start, end and middle: a range with a place must give its
// country and area text (GetAddressInt: their first 1023 bytes), an empty
// range "未知数据" and "". Prints the first few wrong answers and the
// counts. False when the database cannot be read.
bool checkAgainstSource(const LibraryBinding& lib, const gazet_db* db,
                        const std::string& sourcePath, const std::string& discardText,
                        CheckCounts* counts);

}  // namespace gazet
