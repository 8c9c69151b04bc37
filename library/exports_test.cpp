// The exports of the built librarudideza.so, opened as a host opens it.
#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "gazetfmt/packed_block.h"
#include "library/include/rarudideza.h"
#include "tests/kit/address.h"
#include "tests/kit/gazet_image_builder.h"
#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {

// GBK bytes of "未能装载gazet.dat" and "未知数据".
const std::string kNotLoaded = "\xCE\xB4\xC4\xDC\xD7\xB0\xD4\xD8gazet.dat";
const std::string kUnknown = "\xCE\xB4\xD6\xAA\xCA\xFD\xBE\xDD";

struct Library {
  decltype(&_GetAddress) getAddress;
  decltype(&GetAddressInt) getAddressInt;
  decltype(&IPCount) ipCount;
  decltype(&DateTime) dateTime;
  decltype(&Reload) reload;
  decltype(&ReloadFrom) reloadFrom;
};

// The result goes through `out` because ASSERT_NE needs a function returning void. A missing name
// ends only this call, so the caller goes on to bind the others.
template <typename F>
void bind(void* handle, const char* name, F* out) {
  *out = reinterpret_cast<F>(dlsym(handle, name));
  ASSERT_NE(*out, nullptr) << name;
}

// Opened once per process and never closed, so what one test loads is still loaded when the next
// begins. Each test therefore starts with a reload of its own.
const Library& library() {
  static Library lib = [] {
    Library l{};
    void* handle = dlopen(GAZET_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle, nullptr) << dlerror();
    if (handle == nullptr) return l;
    bind(handle, "_GetAddress", &l.getAddress);
    bind(handle, "GetAddressInt", &l.getAddressInt);
    bind(handle, "IPCount", &l.ipCount);
    bind(handle, "DateTime", &l.dateTime);
    bind(handle, "Reload", &l.reload);
    bind(handle, "ReloadFrom", &l.reloadFrom);
    return l;
  }();
  return lib;
}

// Collects what the library writes to standard error meanwhile.
class StderrCapture {
 public:
  // Descriptor 2 itself is redirected, not the stderr stream, so the text is caught however the
  // library writes it. The flush comes first, so that anything already buffered still goes to the
  // real standard error.
  StderrCapture() : file_(std::tmpfile()), saved_(dup(2)) {
    std::fflush(stderr);
    dup2(fileno(file_), 2);
  }
  ~StderrCapture() { finish(); }
  // Restores standard error and returns the text. saved_ turns to -1 on the first call, so the
  // destructor after an explicit finish() neither closes the file twice nor touches descriptor 2
  // again.
  std::string finish() {
    if (saved_ < 0) return text_;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
    // The duplicated descriptor shares its position with file_, which the captured writes left at
    // their end.
    std::rewind(file_);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) text_.append(buf, n);
    std::fclose(file_);
    return text_;
  }

 private:
  FILE* file_;
  int saved_;
  std::string text_;
};

using Texts = std::pair<std::string, std::string>;
// Copies both texts, since the next lookup overwrites the buffers that the result points to.
Texts texts(const LocationResult* r) { return {r->country, r->area}; }

Bytes sampleImage(const char* area, uint32_t recordCount, bool packed) {
  GazetImageBuilder b;
  b.addSpan(0, ip(9, 255, 255, 255), "low", "");
  b.addSpan(ip(10, 0, 0, 0), ip(202, 95, 255, 255), "mid", area);
  b.addSpan(ip(202, 96, 0, 0), ip(202, 96, 255, 255), "CN", area);
  b.addDetail(ip(0, 0, 10, 1), ip(0, 0, 10, 1), "ten-one", "x");
  b.addDetail(ip(0, 1, 1, 1), ip(0, 1, 1, 1), "zero-one", "y");
  b.addDetail(ip(2, 3, 4, 5), ip(2, 3, 4, 5), "two-three", "z");
  b.addDetail(ip(202, 96, 0, 1), ip(202, 96, 0, 1), "one", "");
  b.header().recordCount = recordCount;
  b.header().buildTime = packBuildTime({2005, 6, 25, 17, 1, 24});
  return packed ? b.packed() : b.plain();
}

// Meant for use after a reload was tried: before that, the first of these queries would start the
// load of first use.
void expectNotLoaded(const Library& lib) {
  EXPECT_EQ(texts(lib.getAddressInt(ip(202, 96, 0, 1))), Texts(kNotLoaded, ""));
  EXPECT_EQ(texts(lib.getAddress("202.96.0.1")), Texts(kNotLoaded, ""));
  EXPECT_EQ(lib.ipCount(), 0u);
  EXPECT_EQ(std::string(lib.dateTime()), kNotLoaded);
}

TEST(Exports, ReloadFromAnswersFollowsTheFileAndForgetsOnFailure) {
  const Library& lib = library();
  TempDir dir;
  std::string path = dir.file("gazet.dat");
  writeFile(path, sampleImage("first", 77, false));
  StderrCapture err;
  ASSERT_TRUE(lib.reloadFrom(path.c_str()));
  EXPECT_EQ(lib.ipCount(), 77u);
  EXPECT_STREQ(lib.dateTime(), "2005-06-25 17:01:24");
  // Inside the "CN" span but on no detail, so the answer carries `area`, the text that tells one
  // sample file from the next.
  EXPECT_EQ(texts(lib.getAddress("202.96.7.7")), Texts("CN", "first"));

  // Replaced by packed data with other texts: the next reload answers from it.
  writeFile(path, sampleImage("second", 78, true));
  ASSERT_TRUE(lib.reloadFrom(path.c_str()));
  EXPECT_EQ(lib.ipCount(), 78u);
  EXPECT_EQ(texts(lib.getAddressInt(ip(202, 96, 7, 7))), Texts("CN", "second"));
  // One capture covers both reloads: a successful load prints nothing, plain or packed.
  EXPECT_EQ(err.finish(), "");

  // Removed: the reload fails, says so, and nothing stays loaded.
  ::unlink(path.c_str());
  StderrCapture err2;
  EXPECT_FALSE(lib.reloadFrom(path.c_str()));
  EXPECT_EQ(err2.finish(), "无法打开文件: " + path + "\n");
  expectNotLoaded(lib);

  // A null path unloads too, silently.
  writeFile(path, sampleImage("third", 79, false));
  // Loaded again first, so that the null path has something to unload.
  ASSERT_TRUE(lib.reloadFrom(path.c_str()));
  StderrCapture err3;
  EXPECT_FALSE(lib.reloadFrom(nullptr));
  EXPECT_EQ(err3.finish(), "");
  expectNotLoaded(lib);
}

// A failed checksum outranks the other failures, so the version, property and stream cases can
// show their own lines only when the altered file still carries a matching checksum. The changed
// record byte, in contrast, leaves the stored checksum stale and gives the damaged line.
TEST(Exports, LoadFailuresPrintTheirLine) {
  const Library& lib = library();
  TempDir dir;
  std::string path = dir.file("gazet.dat");
  Bytes plain = sampleImage("a", 1, false), packed = sampleImage("a", 1, true);
  struct Case {
    const char* name;
    Bytes file;
    std::string line;
  } cases[] = {
      {"56 bytes", Bytes(plain.begin(), plain.begin() + kGazetHeaderSize - 1),
       "Gazet.dat文件已损坏,请重新下载.\n"},
      {"one byte changed", [&] { Bytes f = plain; f[kRecordAreaOffset + 13] ^= 1; return f; }(),
       "Gazet.dat文件已损坏,请重新下载.\n"},
      {"version", withSealedByte(plain, GazetHeader::kVersionAt, 2), "gazet.dat格式版本与本程序不附.\n"},
      {"property byte", withSealedByte(packed, kGazetHeaderSize + PackedHead::kPropertiesAt, 225), "无法初始化解码器.\n"},
      {"short stream", withShortStream(packed, 10), "无法解压数据.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(path, c.file);
    StderrCapture err;
    EXPECT_FALSE(lib.reloadFrom(path.c_str()));
    EXPECT_EQ(err.finish(), c.line);
    // Checked for each case, as a failed reload must also drop whatever was loaded before it.
    expectNotLoaded(lib);
  }
  StderrCapture err;
  // The folder exists, so the line is the one for a failed read, not the one for a file that
  // cannot be opened.
  EXPECT_FALSE(lib.reloadFrom(dir.path().c_str()));
  EXPECT_EQ(err.finish(), "无法读入文件: " + dir.path() + "\n");
}

TEST(Exports, DottedTextsAnswerAsTheirNumbers) {
  const Library& lib = library();
  TempDir dir;
  writeFile(dir.file("gazet.dat"), sampleImage("a", 1, false));
  ASSERT_TRUE(lib.reloadFrom(dir.file("gazet.dat").c_str()));
  struct Case {
    const char* text;
    uint32_t address;
    Texts expected;
  } cases[] = {
      {"202.96.0.1", ip(202, 96, 0, 1), {"one", ""}},
      {"", 0, {"low", ""}},
      {nullptr, 0, {"low", ""}},
      {"1.2.3.4.5", ip(2, 3, 4, 5), {"two-three", "z"}},
      {"256.1.1.1", ip(0, 1, 1, 1), {"zero-one", "y"}},
      {"10.1", ip(0, 0, 10, 1), {"ten-one", "x"}},
      {"255.255.255.255", 0xFFFFFFFF, {kUnknown, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(texts(lib.getAddress(c.text)), c.expected);
    EXPECT_EQ(texts(lib.getAddressInt(c.address)), c.expected);
  }
}

// Covers both sides of the limit: a country of 1500 bytes is cut to 1023, and an area of exactly
// 1023 bytes comes back whole.
TEST(Exports, OneAnswerBufferCutAt1023Bytes) {
  const Library& lib = library();
  TempDir dir;
  GazetImageBuilder b;
  std::string longText(1500, 'w');
  b.addSpan(0, 99, longText, "short");
  b.addSpan(100, 0xFFFFFFFF, "next", longText.substr(0, 1023));
  writeFile(dir.file("gazet.dat"), b.plain());
  ASSERT_TRUE(lib.reloadFrom(dir.file("gazet.dat").c_str()));
  const LocationResult* first = lib.getAddressInt(5);
  EXPECT_EQ(std::string(first->country), longText.substr(0, 1023));
  EXPECT_STREQ(first->area, "short");
  // 500 falls in the second span, whose texts swap lengths with the first: a short country must
  // end properly over the long one left in the buffer.
  const LocationResult* second = lib.getAddressInt(500);
  EXPECT_EQ(first, second);  // the same buffers: the first answer is gone
  EXPECT_STREQ(first->country, "next");
  EXPECT_EQ(std::string(first->area), longText.substr(0, 1023));
}

}  // namespace
}  // namespace gazet
