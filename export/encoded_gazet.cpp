/*
 * Tests a record area's size against the format's limit, reporting failure on the console.
 */
#include "export/encoded_gazet.h"

#include "common/console.h"

namespace gazet {

bool checkRecordAreaSize(uint64_t areaSize) {
  if (areaSize < kMaxRecordAreaSize) return true;
  printLine("记录区达到16777216字节,超出gazet.dat的24位偏移,未生成文件");
  return false;
}

}  // namespace gazet
