// Hosts of the library beyond gazet-lookup: the Python module of this build
// and as pip installs it, then everything on a prefix that cmake --install
// filled (the module found by python3 there, the threaded C example built
// with pkg-config), as a user would set them up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/gazet_version.h"
#include "tests/e2e/sample_gazet.h"
#include "tests/kit/missing_need.h"
#include "tests/kit/run_process.h"
#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {

const std::string kSource = GAZET_SOURCE_DIR, kBuild = GAZET_BUILD_DIR;
const std::string kPython = GAZET_PYTHON, kPythonModuleDir = GAZET_PYTHON_MODULE_DIR;

bool havePython() { return fileExists(kPython); }

// The environment of python3 with the module of this build on its path.
std::vector<std::string> moduleEnvironment(std::vector<std::string> more) {
  more.insert(more.end(), {"LC_ALL=C.UTF-8", "PYTHONPATH=" + kPythonModuleDir, "PYTHONDONTWRITEBYTECODE=1"});
  return hostEnvironment(more);
}

TEST(PythonModule, UnitTestsOfTheBuiltModule) {
  if (kPythonModuleDir.empty()) { GAZET_MISSING_NEED("the Python module was not built (no python3-dev)"); }
  TempDir dir;
  writeSampleGazet(dir, "py", dir.file("gazet.dat"), true);
  writeFile(dir.file("host.py"), std::string("not a gazet.dat"));
  ProcessResult r = runProcess(
      {kPython, "-m", "unittest", "-v", "test_gazet", "test_module"},
      {kSource + "/python/tests", moduleEnvironment({"GAZET_TEST_DATA=" + dir.file("gazet.dat")}), ""});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("\nOK\n"), std::string::npos) << r.err;
}

TEST(PythonModule, EveryRangeOfTheRealDataAsTheLibraryAnswers) {
  if (kPythonModuleDir.empty()) { GAZET_MISSING_NEED("the Python module was not built (no python3-dev)"); }
  std::string real = realDatabasePath();
  if (real.empty()) { GAZET_MISSING_NEED("real database not fetched"); }
  TempDir dir;
  ASSERT_TRUE(convert(real, dir.file("gazet.dat"), false));
  ProcessResult r = runProcess(
      {kPython, "-m", "unittest", "-v", "test_real_data"},
      {kSource + "/python/tests",
       moduleEnvironment({"GAZET_REAL_GAZET=" + dir.file("gazet.dat"), "GAZET_LIBRARY=" + gazetLibraryPath()}),
       ""});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("\nOK\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("skipped"), std::string::npos) << r.err;
}

constexpr char kInstalledHost[] = R"(
import sys, gazet
with gazet.Database(sys.argv[1]) as db:
    print(db.lookup("202.96.0.1"))
    print(db.count, db.edition)
try:
    gazet.Database(sys.argv[1] + ".missing")
except gazet.LoadError as e:
    print(e.status, e)
)";

std::string installedHostOutput(const std::string& data, const std::string& tag) {
  return "Place(country='北京', area='联通', first=IPv4Address('202.96.0.0'), "
         "last=IPv4Address('202.96.63.255'))\n7 ('top', '" + tag + "')\n1 " + data +
         ".missing: cannot open the file\n";
}

// pip builds the module from a copy of the source tree (as a fresh clone
// has it) into a new venv with the README's command, and may fetch nothing.
TEST(PythonModule, PipInstallsIntoAFreshVenvOffline) {
  if (!havePython()) { GAZET_MISSING_NEED("no " + kPython); }
  // The build it makes is a release build, whatever this one is.
  if (runsSanitized()) GTEST_SKIP() << "a release build's test";
  TempDir dir;
  std::string tree = dir.file("tree"), venv = dir.file("venv");
  ProcessResult r = runProcess(
      {"/bin/sh", "-c",
       "mkdir \"$1\" && tar -C \"$0\" --exclude=./build --exclude=./.git --exclude=./python/build "
       "--exclude='*.egg-info' -cf - . | tar -C \"$1\" -xf - && \"$2\" -m venv \"$3\" && "
       "cd \"$1\" && \"$3/bin/pip\" install ./python",
       kSource, tree, kPython, venv},
      {"", {"CMAKE_BUILD_PARALLEL_LEVEL=4", "PIP_NO_INDEX=1", "PIP_NO_CACHE_DIR=1", "PIP_DISABLE_PIP_VERSION_CHECK=1"},
       ""});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  writeSampleGazet(dir, "pip", dir.file("gazet.dat"));
  writeFile(dir.file("host.py"), std::string(kInstalledHost));
  r = runProcess({venv + "/bin/python", dir.file("host.py"), dir.file("gazet.dat")},
                 {dir.path(), {"LC_ALL=C.UTF-8", "PYTHONDONTWRITEBYTECODE=1"}, ""});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, installedHostOutput(dir.file("gazet.dat"), "pip"));
}

TEST(InstalledPrefix, PythonAndCHostsRun) {
  TempDir prefix, dir;
  ProcessResult installed = runProcess({GAZET_CMAKE_COMMAND, "--install", kBuild, "--prefix", prefix.path()});
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  for (const char* file : {"/bin/gazet", "/bin/gazet-lookup", "/share/man/man1/gazet.1",
                           "/share/man/man1/gazet-lookup.1", "/include/rarudideza.h"}) {
    EXPECT_TRUE(fileExists(prefix.path() + file)) << file;
  }
  // The installed manual pages carry the build's version in their title lines.
  for (const char* page : {"/share/man/man1/gazet.1", "/share/man/man1/gazet-lookup.1"}) {
    std::string text = readFile(prefix.path() + page), title = text.substr(0, text.find('\n'));
    EXPECT_NE(title.find("\"gazet " GAZET_VERSION_TEXT "\""), std::string::npos) << page << ": " << title;
  }
  writeSampleGazet(dir, "inst", dir.file("gazet.dat"));

  // The installed gazet-lookup finds the installed library by itself.
  ProcessResult r = runProcess({prefix.path() + "/bin/gazet-lookup", "--data", dir.file("gazet.dat"), "1.2.3.4"},
                               {"", hostEnvironment({"LC_ALL=C.UTF-8"}), ""});
  EXPECT_EQ(r.out, "1.2.3.4\tAU\tdns inst\n") << r.err;

  if (!kPythonModuleDir.empty()) {
    writeFile(dir.file("host.py"), std::string(kInstalledHost));
    std::string site = prefix.path() + "/lib/" + GAZET_PYTHON_VERSION + "/dist-packages";
    r = runProcess({kPython, dir.file("host.py"), dir.file("gazet.dat")},
                   {"", hostEnvironment({"LC_ALL=C.UTF-8", "PYTHONPATH=" + site, "PYTHONDONTWRITEBYTECODE=1"}),
                    ""});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, installedHostOutput(dir.file("gazet.dat"), "inst"));
  }

  // The threaded C example, built as the README says. A sanitized library
  // would need the sanitizer in the host as well.
  if (runsSanitized()) return;
  std::string pc = prefix.path() + "/" + GAZET_INSTALL_LIBDIR + "/pkgconfig";
  ProcessResult built = runProcess(
      {"/bin/sh", "-c",
       "cc \"$0\" $(pkg-config --cflags --libs rarudideza) -pthread -o \"$1\"",
       kSource + "/examples/threaded_host.c", dir.file("threaded_host")},
      {"", {"PKG_CONFIG_PATH=" + pc}, ""});
  if (built.exitCode == 127) GTEST_SKIP() << "no cc or pkg-config";
  ASSERT_EQ(built.exitCode, 0) << built.err;
  r = runProcess({dir.file("threaded_host"), dir.file("gazet.dat"), "202.96.0.1"},
                 {"", {"LD_LIBRARY_PATH=" + prefix.path() + "/" + GAZET_INSTALL_LIBDIR}, ""});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::string answer = "202.96.0.1\t" + kBeijingGbk + "\t" + kUnicomGbk + "\n";
  EXPECT_EQ(r.out, "7 records, built " + r.out.substr(17, 19) + "\n" + answer +
                       "reload: 1\nreload of a missing file: 0\n" + answer);
  EXPECT_EQ(r.err, "/nonexistent/gazet.dat: 无法打开文件\n");
}

}  // namespace
}  // namespace gazet
