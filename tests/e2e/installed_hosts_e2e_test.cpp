// Hosts of the library beyond gazet-lookup: the Python module from the
// source tree, then everything on a prefix that cmake --install filled (the
// module found by python3 there, the threaded C example built with
// pkg-config), as a user would set them up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/sample_gazet.h"
#include "tests/kit/run_process.h"
#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {

const std::string kSource = GAZET_SOURCE_DIR, kBuild = GAZET_BUILD_DIR;
const std::string kPython = GAZET_PYTHON;

bool havePython() { return fileExists(kPython); }

TEST(PythonModule, UnitTestsFromTheSourceTree) {
  if (!havePython()) GTEST_SKIP() << "no " << kPython;
  TempDir dir;
  writeSampleGazet(dir, "py", dir.file("gazet.dat"), true);
  writeFile(dir.file("host.py"), std::string("not a gazet.dat"));
  ProcessResult r = runProcess(
      {kPython, kSource + "/python/tests/test_gazet.py", "-v"},
      {"", hostEnvironment({"LC_ALL=C.UTF-8", "PYTHONPATH=" + kSource + "/python",
                            "GAZET_LIBRARY=" + gazetLibraryPath(), "PYTHONDONTWRITEBYTECODE=1",
                            "GAZET_TEST_DATA=" + dir.file("gazet.dat")}),
       ""});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("\nOK\n"), std::string::npos) << r.err;
}

constexpr char kInstalledHost[] = R"(
import sys, gazet
print(gazet.library_path == sys.argv[2])
with gazet.Database(sys.argv[1]) as db:
    print(db.lookup("202.96.0.1"))
    print(db.count, db.edition)
try:
    gazet.Database(sys.argv[1] + ".missing")
except gazet.LoadError as e:
    print(e.status, e)
)";

TEST(InstalledPrefix, PythonAndCHostsRun) {
  TempDir prefix, dir;
  ProcessResult installed = runProcess({GAZET_CMAKE_COMMAND, "--install", kBuild, "--prefix", prefix.path()});
  ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  for (const char* file : {"/bin/gazet", "/bin/gazet-lookup", "/share/man/man1/gazet.1",
                           "/share/man/man1/gazet-lookup.1", "/include/rarudideza.h"}) {
    EXPECT_TRUE(fileExists(prefix.path() + file)) << file;
  }
  writeSampleGazet(dir, "inst", dir.file("gazet.dat"));
  std::string lib = prefix.path() + "/" + GAZET_INSTALL_LIBDIR + "/librarudideza.so";

  // The installed gazet-lookup finds the installed library by itself.
  ProcessResult r = runProcess({prefix.path() + "/bin/gazet-lookup", "--data", dir.file("gazet.dat"), "1.2.3.4"},
                               {"", hostEnvironment({"LC_ALL=C.UTF-8"}), ""});
  EXPECT_EQ(r.out, "1.2.3.4\tAU\tdns inst\n") << r.err;

  if (havePython()) {
    writeFile(dir.file("host.py"), std::string(kInstalledHost));
    std::string site = prefix.path() + "/lib/" + GAZET_PYTHON_VERSION + "/dist-packages";
    r = runProcess({kPython, dir.file("host.py"), dir.file("gazet.dat"), lib},
                   {"", hostEnvironment({"LC_ALL=C.UTF-8", "PYTHONPATH=" + site, "PYTHONDONTWRITEBYTECODE=1"}),
                    ""});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "True\nPlace(country='北京', area='联通', first=IPv4Address('202.96.0.0'), "
              "last=IPv4Address('202.96.63.255'))\n7 ('top', 'inst')\n1 " +
                  dir.file("gazet.dat") + ".missing: 无法打开文件\n");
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
