// Writes gazet6.dat files for benchmarks and measurements.
//
//   make_gazet6_tool ipdb FILE.ipdb OUT [-l]
//       the IPv6 ranges of an ipdb file (bench/ipdb6_ranges.h); prints the
//       sizes of the plain and the packed file and the file's IPv6 share
//   make_gazet6_tool mmdb FILE.ipdb OUT.mmdb
//       the MaxMind DB of the same IPv6 ranges (their two texts, no IPv4
//       records), to measure gazet6.dat against; prints its size
//   make_gazet6_tool synthetic N OUT [SEED]
//       N ranges of random lengths over the whole space, at most N/8 places
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "bench/ipdb6_ranges.h"
#include "export/gazet6_writer.h"
#include "tests/kit/model6_builder.h"

namespace gazet {
namespace {

int usage() {
  std::fprintf(stderr,
               "usage: make_gazet6_tool ipdb FILE.ipdb OUT [-l]\n"
               "       make_gazet6_tool mmdb FILE.ipdb OUT.mmdb\n"
               "       make_gazet6_tool synthetic N OUT [SEED]\n");
  return 2;
}

int write(const Model6& model, const std::string& out, bool packed) {
  Gazet6Settings settings{out, packed, 0};
  const Gazet6Outcome o = writeGazet6File(model, settings);
  if (o.status != Gazet6Status::kWritten) {
    std::fprintf(stderr, "%s: not written (status %d, errno %d)\n", out.c_str(), int(o.status), o.error);
    return 1;
  }
  std::printf("%s: %zu ranges, plain %llu bytes, file %llu bytes%s\n", out.c_str(),
              model.ranges.records.size(), static_cast<unsigned long long>(o.plainSize),
              static_cast<unsigned long long>(o.fileSize), o.packed ? " (packed)" : "");
  return 0;
}

// The IPv6 ranges of an ipdb file; false, said on standard error, when it
// does not read.
bool readRanges(const char* path, Model6* model, Ipdb6Share* share) {
  std::string error;
  if (readIpdb6Ranges(path, model, share, &error)) return true;
  std::fprintf(stderr, "%s: %s\n", path, error.c_str());
  return false;
}

}  // namespace
}  // namespace gazet

int main(int argc, char** argv) {
  using namespace gazet;
  if (argc == 4 && std::string(argv[1]) == "mmdb") {
    Model6 model;
    Ipdb6Share share;
    if (!readRanges(argv[2], &model, &share)) return 1;
    const uint64_t size = writeMmdbOf6(model, argv[3]);
    if (size == 0) {
      std::fprintf(stderr, "%s: not written\n", argv[3]);
      return 1;
    }
    std::printf("%s: %zu ranges, %llu bytes\n", argv[3], model.ranges.records.size(),
                static_cast<unsigned long long>(size));
    return 0;
  }
  if (argc >= 4 && std::string(argv[1]) == "ipdb") {
    Model6 model;
    Ipdb6Share share;
    if (!readRanges(argv[2], &model, &share)) return 1;
    std::printf("IPv6 share of %s: trie %llu bytes, data %llu bytes, together %llu\n", argv[2],
                static_cast<unsigned long long>(share.trieBytes),
                static_cast<unsigned long long>(share.dataBytes),
                static_cast<unsigned long long>(share.trieBytes + share.dataBytes));
    return write(model, argv[3], argc == 5 && std::string(argv[4]) == "-l");
  }
  if ((argc == 4 || argc == 5) && std::string(argv[1]) == "synthetic") {
    const uint64_t n = std::strtoull(argv[2], nullptr, 10);
    std::mt19937_64 random(argc == 5 ? std::strtoull(argv[4], nullptr, 10) : 1);
    Model6Builder b;
    const uint64_t places = n / 8 + 1;
    Address6 at{};
    const uint64_t step = UINT64_MAX / (n + 1);
    for (uint64_t i = 0; i + 1 < n; ++i) {
      at.high += 1 + random() % (2 * step);
      const std::string place = "place-" + std::to_string(random() % places);
      b.add(Address6{at.high, random() % 4 == 0 ? random() : 0}, place, "area-" + std::to_string(i % 7));
    }
    b.add(kTopAddress6, "last", "");
    return write(b.model(), argv[3], false);
  }
  return usage();
}
