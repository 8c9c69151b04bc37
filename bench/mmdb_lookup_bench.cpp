// libmaxminddb lookups in MaxMind DB files, side by side in one run (one
// benchmark a file, the same random IPv4 addresses for each): the address
// found in the tree and the texts read from its map.
//
//   mmdb_lookup_bench [benchmark options] FILE.mmdb...
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <maxminddb.h>
#include <netinet/in.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

void lookUp(benchmark::State& state, const std::string& path) {
  MMDB_s mmdb;
  if (MMDB_open(path.c_str(), MMDB_MODE_MMAP, &mmdb) != MMDB_SUCCESS) {
    state.SkipWithError(("cannot open " + path).c_str());
    return;
  }
  std::mt19937 rng(2026);
  std::vector<sockaddr_in> addresses(1 << 16);
  for (sockaddr_in& a : addresses) {
    a = sockaddr_in{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(uint32_t(rng()));
  }
  size_t i = 0, bytes = 0;
  for (auto _ : state) {
    int error = 0;
    MMDB_lookup_result_s r =
        MMDB_lookup_sockaddr(&mmdb, reinterpret_cast<const sockaddr*>(&addresses[i++ & 0xFFFF]), &error);
    if (r.found_entry) {
      MMDB_entry_data_s country, area;
      MMDB_get_value(&r.entry, &country, "gazet", "country", NULL);
      MMDB_get_value(&r.entry, &area, "gazet", "area", NULL);
      bytes += country.data_size + area.data_size;
    }
    benchmark::DoNotOptimize(bytes);
  }
  MMDB_close(&mmdb);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    std::string path = argv[i];
    benchmark::RegisterBenchmark(("lookup/" + path).c_str(), [path](benchmark::State& s) { lookUp(s, path); });
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
