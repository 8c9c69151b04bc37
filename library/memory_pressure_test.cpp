// Loads in a child process whose address space may grow only so far past
// what it holds at the fork (RLIMIT_AS, as `ulimit -v` sets it): whichever
// allocation of a load finds no memory, the file's, the unpacked image's,
// the decoder's work area or the lookup table's, the load says kNoMemory,
// never that the file is damaged or does not unpack.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "common/address_sanitizer.h"
#include "gazetfmt/packed_block.h"
#include "library/loaded_data.h"
#include "tests/kit/gazet_image_builder.h"
#include "tests/kit/missing_need.h"
#include "tests/kit/quiet_stdout.h"
#include "tests/kit/real_gazet.h"
#include "tests/kit/run_process.h"
#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {

constexpr size_t kMiB = size_t(1) << 20;

// The bytes of address space this process holds now.
size_t addressSpaceNow() {
  unsigned long pages = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
  std::fclose(statm);
  return size_t(pages) * size_t(::sysconf(_SC_PAGESIZE));
}

// The status of loading `path` in a child that may take `budget` bytes of
// address space more than it has; -1 when the child did not exit by itself.
int loadWithin(const std::string& path, size_t budget) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const size_t held = addressSpaceNow();
    if (held == 0) _exit(120);
    const rlimit limit{held + budget, held + budget};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) _exit(121);
    LoadedData data;
    _exit(int(loadGazetData(path.c_str(), &data)));
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int statusCode(LoadStatus status) { return int(status); }

class MemoryPressure : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kAddressSanitized) GTEST_SKIP() << "an address-space limit and the address sanitizer do not mix";
  }
  TempDir dir_;
};

// The decoder's work area for lc 8 and lp 4 is 6 MiB, where the file and
// its image are a few hundred bytes: under a limit of 4 MiB only the work
// area finds no memory. Without the limit the stream, packed with other
// properties, does not decode as such.
TEST_F(MemoryPressure, NoRoomForTheDecodersWorkAreaIsNoMemory) {
  GazetImageBuilder b;
  for (uint32_t i = 0; i < 20; ++i) b.addSpan(i * 0x100, i * 0x100 + 0xFF, "country", i % 2 ? "area" : "");
  const Bytes packed = b.packed();
  ASSERT_FALSE(packed.empty());
  const uint8_t widest = (0 * 5 + 4) * 9 + 8;  // pb 0, lp 4, lc 8
  const std::string path = dir_.file("gazet.dat");
  writeFile(path, withSealedByte(packed, kGazetHeaderSize + PackedHead::kPropertiesAt, widest));
  EXPECT_EQ(loadWithin(path, 4 * kMiB), statusCode(LoadStatus::kNoMemory));
  const int unlimited = loadWithin(path, 1024 * kMiB);
  EXPECT_GE(unlimited, 0);
  EXPECT_NE(unlimited, statusCode(LoadStatus::kNoMemory));
}

// The packed real database under limits from nothing up, a mebibyte apart,
// until it loads: every step before says no memory.
TEST_F(MemoryPressure, ThePackedRealDatabaseLoadsOrHasNoMemory) {
  const std::string real = realDatabasePath();
  if (real.empty()) { GAZET_MISSING_NEED("real database not fetched"); }
  const std::string path = dir_.file("gazet.dat");
  {
    QuietStdout quiet;
    ASSERT_FALSE(convertToGazet(real, path, true).empty());
  }
  size_t budget = 0;
  int status = loadWithin(path, budget);
  EXPECT_EQ(status, statusCode(LoadStatus::kNoMemory));
  for (; status != statusCode(LoadStatus::kLoaded) && budget < 256 * kMiB; budget += kMiB) {
    status = loadWithin(path, budget);
    if (status != statusCode(LoadStatus::kLoaded)) {
      ASSERT_EQ(status, statusCode(LoadStatus::kNoMemory)) << "with " << budget / kMiB << " MiB to spare";
    }
  }
  EXPECT_EQ(status, statusCode(LoadStatus::kLoaded)) << "not even with " << budget / kMiB << " MiB";
}

}  // namespace
}  // namespace gazet
