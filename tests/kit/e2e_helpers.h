// Small helpers the end-to-end tests of the tool share.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/charset.h"
#include "tests/kit/run_process.h"

namespace gazet {

// The GBK form of a UTF-8 test text (a failed conversion fails the test).
inline std::string gbk(const std::string& utf8) {
  std::string out;
  EXPECT_TRUE(utf8ToGbk(utf8, &out)) << utf8;
  return out;
}

// gazet with `args` in `dir`, its messages in UTF-8.
inline ProcessResult runGazet(const std::vector<std::string>& args, const std::string& dir) {
  std::vector<std::string> argv = {gazetToolPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProcess(argv, {dir, kUtf8Console, ""});
}

}  // namespace gazet
