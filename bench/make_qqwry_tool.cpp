// Writes QQwry databases for tests and benchmarks.
//
//   make_qqwry_tool first K REAL.dat OUT.dat
//       the first K index entries of a real database, re-encoded (texts as
//       they stand, repeated texts and locations redirected as real files do)
//   make_qqwry_tool synthetic N T OUT.dat [SEED]
//       N consecutive ranges covering every address, no two neighbours with
//       the same location (so nothing merges), at most T distinct texts of
//       4 to 20 GBK-like bytes; the same arguments give the same file
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/file_output.h"
#include "source/qqwry_format.h"
#include "source/source_image.h"
#include "tests/fixtures/qqwry_builder.h"

namespace gazet {
namespace {

// Records, texts and redirect targets are reached through u24 offsets.
constexpr uint64_t kAddressableBytes = uint64_t(1) << 24;

int usage() {
  std::fprintf(stderr,
               "usage: make_qqwry_tool first K REAL.dat OUT.dat\n"
               "       make_qqwry_tool synthetic N T OUT.dat [SEED]\n");
  return 2;
}

bool parseCount(const char* text, uint64_t* value) {
  char* end = nullptr;
  unsigned long long v = std::strtoull(text, &end, 10);
  if (end == text || *end != '\0' || text[0] == '-') return false;
  *value = v;
  return true;
}

int writeDatabase(const QqwryBuilder& builder, const std::string& outPath) {
  std::vector<uint8_t> file = builder.build();
  uint64_t recordBytes = file.size() - kQqwryIndexEntrySize * builder.entryCount();
  if (recordBytes > kAddressableBytes) {
    std::fprintf(stderr, "records and texts take %llu bytes, more than u24 offsets reach\n",
                 static_cast<unsigned long long>(recordBytes));
    return 1;
  }
  OutputResult result = writeWholeFile(outPath, file);
  if (!result.ok()) {
    printWriteFailure(outPath, result);
    return 1;
  }
  std::printf("%s: %zu entries, %zu bytes\n", outPath.c_str(), builder.entryCount(), file.size());
  return 0;
}

int makeFirst(uint64_t count, const std::string& realPath, const std::string& outPath) {
  SourceImage image;
  if (!loadSource(realPath, &image)) return 1;
  QqwryHeader header;
  if (!decodeQqwryHeader(image.bytes(), &header)) {
    printDamagedInput(realPath);
    return 1;
  }
  if (count < 2 || count > header.entryCount) {
    std::fprintf(stderr, "K must be between 2 and %u\n", header.entryCount);
    return 2;
  }
  QqwryBuilder builder;
  for (uint32_t i = 0; i < count; ++i) {
    QqwryEntry entry;
    if (decodeQqwryEntry(image.bytes(), header.entryOffset(i), &entry) != EntryStatus::kOk) {
      std::fprintf(stderr, "%s: index entry %u cannot be decoded\n", realPath.c_str(), i);
      return 1;
    }
    builder.add(entry.start, entry.end, entry.country, entry.area);
  }
  return writeDatabase(builder, outPath);
}

// splitmix64: small, fast and the same everywhere, unlike the standard
// library's distributions.
struct Random {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint64_t below(uint64_t n) { return next() % n; }
};

// GB2312-area double-byte characters, with one ASCII letter or digit at the
// end of an odd length (as in "...网吧2").
std::string randomText(Random& random) {
  size_t length = 4 + random.below(17);
  std::string text;
  while (text.size() + 2 <= length) {
    text.push_back(char(0xB0 + random.below(0xF7 - 0xB0 + 1)));
    text.push_back(char(0xA1 + random.below(0xFE - 0xA1 + 1)));
  }
  if (text.size() < length) {
    static const char kAscii[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    text.push_back(kAscii[random.below(sizeof kAscii - 1)]);
  }
  return text;
}

int makeSynthetic(uint64_t rangeCount, uint64_t textCount, const std::string& outPath,
                  uint64_t seed) {
  if (rangeCount < 2 || rangeCount > (uint64_t(1) << 32) || textCount < 2) {
    std::fprintf(stderr, "N must be between 2 and 2^32, T at least 2\n");
    return 2;
  }
  Random random{seed};
  std::vector<std::string> texts;
  std::unordered_set<std::string> seen;
  while (texts.size() < textCount) {
    std::string t = randomText(random);
    if (seen.insert(t).second) texts.push_back(std::move(t));
  }
  // Few countries, many areas, as in real data; the first ranges walk
  // through every text once so that the pool ends up with all of them.
  uint64_t countryCount = std::max<uint64_t>(1, std::min<uint64_t>(textCount / 8, 300));
  QqwryBuilder builder;
  uint64_t prevCountry = UINT64_MAX, prevArea = UINT64_MAX;
  for (uint64_t i = 0; i < rangeCount; ++i) {
    uint64_t start = (i << 32) / rangeCount;
    uint64_t end = ((i + 1) << 32) / rangeCount - 1;
    // Skewed towards the first countries: the smaller of two draws.
    uint64_t country = std::min(random.below(countryCount), random.below(countryCount));
    uint64_t area = i < textCount ? i : random.below(textCount);
    if (country == prevCountry && area == prevArea) area = (area + 1) % textCount;
    builder.add(uint32_t(start), uint32_t(end), texts[country], texts[area]);
    prevCountry = country;
    prevArea = area;
  }
  return writeDatabase(builder, outPath);
}

}  // namespace
}  // namespace gazet

int main(int argc, char** argv) {
  using namespace gazet;
  std::vector<std::string_view> args(argv + 1, argv + argc);
  uint64_t a = 0, b = 0, seed = 1;
  if (args.size() == 4 && args[0] == "first" && parseCount(argv[2], &a)) {
    return makeFirst(a, argv[3], argv[4]);
  }
  if ((args.size() == 4 || args.size() == 5) && args[0] == "synthetic" &&
      parseCount(argv[2], &a) && parseCount(argv[3], &b) &&
      (args.size() == 4 || parseCount(argv[5], &seed))) {
    return makeSynthetic(a, b, argv[4], seed);
  }
  return usage();
}
