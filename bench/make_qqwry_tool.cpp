// Writes QQwry databases for tests and benchmarks.
//
//   make_qqwry_tool first K REAL.dat OUT.dat
//       the first K index entries of a real database, re-encoded (texts as
//       they stand, repeated texts and locations redirected as real files do)
//   make_qqwry_tool synthetic N T OUT.dat [SEED]
//       N consecutive ranges covering every address, no two neighbours with
//       the same location (so nothing merges), at most T distinct texts of
//       4 to 20 GBK-like bytes; the same arguments give the same file
//   make_qqwry_tool growth N OUT.dat [SEED]
//       N ranges for the growth measurements of gazet.dat: compact records
//       (QQwry reaches them through 24-bit offsets, so N can reach about 2.2
//       million) whose locations repeat in stretches, as in real data, so
//       that spans form; no two neighbours share a location
//   make_qqwry_tool from-ipdb IN.ipdb OUT.dat
//       the IPv4 ranges of an ipdb file (each run of leaves with one datum
//       an entry) with the texts the tool makes of them, in GBK: the QQwry
//       file whose conversion the ipdb's must equal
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
#include "tests/kit/ipdb_to_qqwry.h"
#include "tests/kit/qqwry_builder.h"

namespace gazet {
namespace {

// Records, texts and redirect targets are reached through u24 offsets.
constexpr uint64_t kAddressableBytes = uint64_t(1) << 24;

int usage() {
  std::fprintf(stderr,
               "usage: make_qqwry_tool first K REAL.dat OUT.dat\n"
               "       make_qqwry_tool synthetic N T OUT.dat [SEED]\n"
               "       make_qqwry_tool growth N OUT.dat [SEED]\n"
               "       make_qqwry_tool from-ipdb IN.ipdb OUT.dat\n");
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
    std::fprintf(stderr, "%s: %s\n", outPath.c_str(), systemErrorText(result.error).c_str());
    return 1;
  }
  std::printf("%s: %zu entries, %zu bytes\n", outPath.c_str(), builder.entryCount(), file.size());
  return 0;
}

int makeFirst(uint64_t count, const std::string& realPath, const std::string& outPath) {
  SourceImage image;
  if (!loadSource(realPath, &image)) {
    std::fprintf(stderr, "%s: cannot be read\n", realPath.c_str());
    return 1;
  }
  QqwryHeader header;
  if (!decodeQqwryHeader(image.bytes(), &header)) {
    std::fprintf(stderr, "%s: not a sound QQwry file\n", realPath.c_str());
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

void appendGbkPair(Random& random, std::string& text) {
  text.push_back(char(0xB0 + random.below(0xF7 - 0xB0 + 1)));
  text.push_back(char(0xA1 + random.below(0xFE - 0xA1 + 1)));
}

// GB2312-area double-byte characters, with one ASCII letter or digit at the
// end of an odd length (as in "...网吧2").
std::string randomText(Random& random) {
  size_t length = 4 + random.below(17);
  std::string text;
  while (text.size() + 2 <= length) appendGbkPair(random, text);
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

// Locations are stored once and reached through mode-1 redirects (4 bytes),
// or are a one-byte country with an empty area, or two empty texts, so that
// a record takes 6 to 8 bytes.
int makeGrowth(uint64_t n, const std::string& outPath, uint64_t seed) {
  if (n < 2 || n > (uint64_t(1) << 32)) {
    std::fprintf(stderr, "N must be between 2 and 2^32\n");
    return 2;
  }
  Random random{seed};
  auto gbkText = [&](size_t pairs) {
    std::string text;
    for (size_t i = 0; i < pairs; ++i) appendGbkPair(random, text);
    return text;
  };
  QqwryBuilder b;
  std::vector<uint32_t> countries;
  for (int i = 0; i < 200; ++i) countries.push_back(b.putText(gbkText(2 + random.below(3))));
  const uint64_t longCount = std::max<uint64_t>(16, n / 100);
  std::vector<std::string> longPlaces;
  for (uint64_t i = 0; i < longCount; ++i) {
    uint32_t country = countries[std::min(random.below(200), random.below(200))];
    uint32_t at = b.putBytes(QqwryBuilder::redirect(2, country));
    b.putText(gbkText(2 + random.below(5)));
    longPlaces.push_back(QqwryBuilder::redirect(1, at));
  }
  auto shortPlace = [&](uint64_t k) {
    return QqwryBuilder::text(std::string(1, char(0x21 + k % 0x5E))) + QqwryBuilder::text("");
  };
  const std::string emptyPlace = QqwryBuilder::text("") + QqwryBuilder::text("");

  std::string previous, dominant = longPlaces[0];
  for (uint64_t i = 0; i < n; ++i) {
    std::string place;
    do {
      uint64_t roll = random.below(100);
      if (roll < 4) dominant = longPlaces[random.below(longCount)];
      if (roll < 30) place = dominant;
      else if (roll < 45) place = longPlaces[random.below(longCount)];
      else if (roll < 80) place = shortPlace(random.below(40));
      else place = emptyPlace;
    } while (place == previous);
    previous = place;
    uint64_t start = (i << 32) / n;
    uint64_t end = ((i + 1) << 32) / n - 1;
    b.entry(uint32_t(start), b.putRecord(uint32_t(end), place));
  }
  return writeDatabase(b, outPath);
}

int makeFromIpdb(const std::string& ipdbPath, const std::string& outPath) {
  SourceImage image;
  if (!loadSource(ipdbPath, &image)) {
    std::fprintf(stderr, "%s: cannot be read\n", ipdbPath.c_str());
    return 1;
  }
  QqwryBuilder builder;
  std::string error;
  if (!qqwryOfIpdb(image.bytes(), &builder, &error)) {
    std::fprintf(stderr, "%s: %s\n", ipdbPath.c_str(), error.c_str());
    return 1;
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
  if ((args.size() == 3 || args.size() == 4) && args[0] == "growth" && parseCount(argv[2], &a) &&
      (args.size() == 3 || parseCount(argv[4], &seed))) {
    return makeGrowth(a, argv[3], seed);
  }
  if (args.size() == 3 && args[0] == "from-ipdb") return makeFromIpdb(argv[2], argv[3]);
  return usage();
}
