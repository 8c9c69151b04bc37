// The Python module's IPv6 answers: its IPv6 tests over a small gazet.dat
// and gazet6.dat pair, and every IPv6 range of the real ipdb edition as the
// library answers it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/gazet6_writer.h"
#include "tests/e2e/sample_gazet.h"
#include "tests/kit/missing_need.h"
#include "tests/kit/model6_builder.h"
#include "tests/kit/real_ipdb.h"
#include "tests/kit/run_process.h"
#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {

const std::string kSource = GAZET_SOURCE_DIR, kBuild = GAZET_BUILD_DIR;
const std::string kPython = GAZET_PYTHON, kPythonModuleDir = GAZET_PYTHON_MODULE_DIR;

// The IPv6 sample beside sampleQqwry(tag): :: to ::ffff:255.255.255.255
// IANA/"reserved v6" (its last address IPv4-mapped), nothing up to
// 2001:db7:ffff:..., 2001:db8::/32 doc/TAG, nothing up to 2400:31ff:...,
// 2400:3200::/32 北京/联通, then top/"TAG6" to the end (the edition).
void writeSampleGazet6(const std::string& tag, const std::string& out) {
  Model6Builder b;
  b.add(Address6{0, 0x0000FFFFFFFFFFFFull}, "IANA", "reserved v6")
      .add(Address6{0x20010DB7FFFFFFFFull, UINT64_MAX}, "", "")
      .add(Address6{0x20010DB8FFFFFFFFull, UINT64_MAX}, "doc", tag)
      .add(Address6{0x240031FFFFFFFFFFull, UINT64_MAX}, "", "")
      .add(Address6{0x24003200FFFFFFFFull, UINT64_MAX}, kBeijingGbk, kUnicomGbk)
      .add(kTopAddress6, "top", tag + "6");
  const Gazet6Outcome o = writeGazet6File(b.take(), Gazet6Settings{out, false, 0});
  ASSERT_EQ(o.status, Gazet6Status::kWritten) << out;
}

// What makes gazet6.dat of the real ipdb edition, and that: the one place
// that says how it is made.
bool writeRealGazet6(const std::string& ipdb, const std::string& out) {
  ProcessResult r = runProcess({gazetToolPath(), "-6", "-i", ipdb, "-o", out});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  return r.exitCode == 0;
}

// python3 -m unittest MODULE in python/tests, with the module of this build
// on its path and `environment` added.
void runPythonTests(const std::string& module, std::vector<std::string> environment) {
  environment.insert(environment.end(),
                     {"LC_ALL=C.UTF-8", "PYTHONPATH=" + kPythonModuleDir, "PYTHONDONTWRITEBYTECODE=1"});
  ProcessResult r = runProcess({kPython, "-m", "unittest", "-v", module},
                               {kSource + "/python/tests", hostEnvironment(environment), ""});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("\nOK\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("skipped"), std::string::npos) << r.err;
}

TEST(PythonModule6, UnitTestsOfTheBuiltModule) {
  if (kPythonModuleDir.empty()) { GAZET_MISSING_NEED("the Python module was not built (no python3-dev)"); }
  TempDir dir;
  writeSampleGazet(dir, "py", dir.file("gazet.dat"), true);
  writeSampleGazet6("py", dir.file("gazet6.dat"));
  runPythonTests("test_ipv6", {"GAZET_TEST_DATA=" + dir.file("gazet.dat"), "GAZET_TEST_DATA6=" + dir.file("gazet6.dat")});
}

TEST(PythonModule6, EveryIpv6RangeOfTheRealIpdbAsTheLibraryAnswers) {
  if (kPythonModuleDir.empty()) { GAZET_MISSING_NEED("the Python module was not built (no python3-dev)"); }
  const std::string ipdb = realIpdbPath();
  if (ipdb.empty()) { GAZET_MISSING_NEED("real ipdb edition not fetched"); }
  TempDir dir;
  ASSERT_TRUE(writeRealGazet6(ipdb, dir.file("gazet6.dat")));
  runPythonTests("test_real_data6",
                 {"GAZET_REAL_GAZET6=" + dir.file("gazet6.dat"), "GAZET_LIBRARY=" + gazetLibraryPath()});
}

}  // namespace
}  // namespace gazet
