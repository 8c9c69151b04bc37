// Writes a synthetic QQwry database for the gazet.dat growth measurements.
//
//   synthetic_qqwry_tool N OUT.dat [SEED]
//
// N ranges cover every address; no two neighbours share a location, so the
// walk merges nothing and the model has N ranges. Locations repeat in
// stretches, as in real data, so that spans form. QQwry reaches its records
// through 24-bit offsets, so the records must stay below 16 MiB: most are 6
// to 8 bytes (a mode-1 redirect to a location stored once, a one-byte
// country with an empty area, or two empty texts), which lets N reach about
// 2.2 million. The same arguments give the same file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/file_output.h"
#include "tests/fixtures/qqwry_builder.h"

namespace gazet {
namespace {

constexpr uint64_t kAddressableBytes = uint64_t(1) << 24;

struct Random {  // splitmix64
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint64_t below(uint64_t n) { return next() % n; }
};

// GB2312-area double-byte characters.
std::string randomText(Random& random, size_t pairs) {
  std::string text;
  for (size_t i = 0; i < pairs; ++i) {
    text.push_back(char(0xB0 + random.below(0xF7 - 0xB0 + 1)));
    text.push_back(char(0xA1 + random.below(0xFE - 0xA1 + 1)));
  }
  return text;
}

int make(uint64_t n, const std::string& outPath, uint64_t seed) {
  if (n < 2 || n > (uint64_t(1) << 32)) {
    std::fprintf(stderr, "N must be between 2 and 2^32\n");
    return 2;
  }
  Random random{seed};
  QqwryBuilder b;
  // Countries, then locations of a country and an area, each stored once;
  // ranges reach them through mode-1 redirects.
  std::vector<uint32_t> countries;
  for (int i = 0; i < 200; ++i) countries.push_back(b.putText(randomText(random, 2 + random.below(3))));
  const uint64_t longCount = std::max<uint64_t>(16, n / 100);
  std::vector<std::string> longPlaces;
  for (uint64_t i = 0; i < longCount; ++i) {
    uint32_t country = countries[std::min(random.below(200), random.below(200))];
    uint32_t at = b.putBytes(QqwryBuilder::redirect(2, country));
    b.putText(randomText(random, 2 + random.below(5)));
    longPlaces.push_back(QqwryBuilder::redirect(1, at));
  }
  auto shortPlace = [&](uint64_t k) {  // a one-byte country, an empty area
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
  if (b.here() > kAddressableBytes) {
    std::fprintf(stderr, "records take %u bytes, more than 24-bit offsets reach\n", b.here());
    return 1;
  }
  std::vector<uint8_t> file = b.build();
  OutputResult result = writeWholeFile(outPath, file);
  if (!result.ok()) {
    printWriteFailure(outPath, result);
    return 1;
  }
  std::printf("%s: %llu entries, %zu bytes\n", outPath.c_str(), (unsigned long long)n, file.size());
  return 0;
}

}  // namespace
}  // namespace gazet

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: synthetic_qqwry_tool N OUT.dat [SEED]\n");
    return 2;
  }
  uint64_t n = std::strtoull(argv[1], nullptr, 10);
  uint64_t seed = argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 1;
  return gazet::make(n, argv[2], seed);
}
