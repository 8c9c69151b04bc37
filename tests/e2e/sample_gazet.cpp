/*
 * Makes the small QQwry database and the gazet.dat that end-to-end tests hand to programs loading
 * the library, and the environment those programs start with. writeSampleGazet builds the bytes,
 * writes them to a scratch file and passes that file to the converter. The environment depends on
 * whether this process has an AddressSanitizer runtime mapped.
 */
#include "tests/e2e/sample_gazet.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/console.h"
#include "tests/kit/captured_stdout.h"
#include "tests/kit/console_charset_scope.h"
#include "tests/kit/qqwry_builder.h"
#include "tests/kit/real_gazet.h"

namespace gazet {

const std::string kBeijingGbk = "\xB1\xB1\xBE\xA9", kUnicomGbk = "\xC1\xAA\xCD\xA8";

std::vector<uint8_t> sampleQqwry(const std::string& tag) {
  QqwryBuilder b;
  // Each range starts one address after the previous one ends; the stretch without an answer is a
  // range with two empty texts, not a hole.
  b.add(ip(0, 0, 0, 0), ip(0, 255, 255, 255), "IANA", "reserved")
      .add(ip(1, 0, 0, 0), ip(1, 2, 3, 3), "AU", "")
      .add(ip(1, 2, 3, 4), ip(1, 2, 3, 4), "AU", "dns " + tag)
      .add(ip(1, 2, 3, 5), ip(202, 95, 255, 255), "", "")
      .add(ip(202, 96, 0, 0), ip(202, 96, 63, 255), kBeijingGbk, kUnicomGbk)
      .add(ip(202, 96, 64, 0), ip(202, 96, 64, 255), kBeijingGbk, "DISCARD")
      .add(ip(202, 96, 65, 0), ip(255, 255, 255, 255), "top", tag);
  return b.build();
}

bool convert(const std::string& qqwry, const std::string& out, bool lzma,
             const std::string& discard) {
  ConsoleCharsetScope utf8Console(ConsoleCharset::kUtf8);
  CapturedStdout capture;
  bool ok = convertQqwry(qqwry, out, lzma, discard);
  std::string printed = capture.take();
  EXPECT_TRUE(ok) << printed;
  return ok;
}

void writeSampleGazet(const TempDir& scratch, const std::string& tag, const std::string& out,
                      bool lzma) {
  // The tag in the name lets samples with different tags share one scratch folder.
  std::string qqwry = scratch.file("qqwry-" + tag + ".dat");
  writeFile(qqwry, sampleQqwry(tag));
  ASSERT_TRUE(convert(qqwry, out, lzma));
}

namespace {

// The path of the AddressSanitizer runtime this test runs with (GCC's, or
// clang's shared one), or empty.
std::string sanitizerRuntime() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    // The path is the last field of a maps line and the first to hold a slash, so the line is cut
    // from there; anonymous mappings have none.
    size_t at = line.find('/');
    if (at == std::string::npos) continue;
    if (line.find("libasan.so") != std::string::npos || line.find("libclang_rt.asan") != std::string::npos) {
      return line.substr(at);
    }
  }
  return "";
}

}  // namespace

bool runsSanitized() { return !sanitizerRuntime().empty(); }

std::vector<std::string> hostEnvironment(std::vector<std::string> base) {
  std::string asan = sanitizerRuntime();
  if (!asan.empty()) {
    // An unsanitized host needs the runtime loaded ahead of its other libraries. Leak checking is
    // off, or memory the host itself leaves allocated at exit could fail the run.
    base.push_back("LD_PRELOAD=" + asan);
    base.push_back("ASAN_OPTIONS=detect_leaks=0");
  }
  return base;
}

}  // namespace gazet
