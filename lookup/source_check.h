// --verify: every range of a database (QQwry or ipdb, as the tool reads
// it), looked up through the library, must come back with its own texts:
// each IPv4 range through the handle and the classic GetAddressInt with
// the same file loaded; each IPv6 range of an ipdb through the handle of
// the IPv6 data.
#pragma once

#include <cstdint>
#include <string>

#include "lookup/data_files.h"

namespace gazet {

struct CheckCounts {
  uint64_t ranges = 0;    // IPv4 ranges checked
  uint64_t failed = 0;    // IPv4 ranges with at least one wrong answer
  bool hasIpv6 = false;   // the database has IPv6 ranges (an ipdb)
  bool checked6 = false;  // and they were checked: the IPv6 data was there
  uint64_t ranges6 = 0;   // IPv6 ranges checked
  uint64_t failed6 = 0;   // IPv6 ranges with at least one wrong answer
};

// Reads the database (printing the reader's lines, and why when it cannot)
// and looks up each range's start, end and middle: a range with a place
// must give its country and area text (GetAddressInt: their first 1023
// bytes), an empty range "未知数据" and "". The addresses of
// ::ffff:0:0/96, which are IPv4 ones, are left to the IPv4 check. Prints
// the first few wrong answers of each family and the counts (with a
// family's name before each when the database has both); without IPv6
// data, says why on standard error and that the IPv6 ranges went
// unchecked. False when the database cannot be read.
bool checkAgainstSource(DataFiles* data, const std::string& sourcePath, const std::string& discardText,
                        CheckCounts* counts);

}  // namespace gazet
