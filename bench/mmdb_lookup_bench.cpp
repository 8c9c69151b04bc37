// libmaxminddb lookups in MaxMind DB files, side by side in one run (one
// benchmark a file and address kind, the same addresses for each file):
// the address found in the tree and the texts read from its map.
//
//   mmdb_lookup_bench [benchmark options] [--ipv6=FILE] FILE.mmdb...
//
// lookup4: random IPv4 addresses. lookup6 (with --ipv6): the IPv6
// addresses listed in FILE, one a line, in their order.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <maxminddb.h>
#include <netinet/in.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<sockaddr_storage> randomIpv4(size_t count) {
  std::mt19937 rng(2026);
  std::vector<sockaddr_storage> out(count);
  for (sockaddr_storage& s : out) {
    s = sockaddr_storage{};
    auto* a = reinterpret_cast<sockaddr_in*>(&s);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(uint32_t(rng()));
  }
  return out;
}

std::vector<sockaddr_storage> listedIpv6(const std::string& path) {
  std::vector<sockaddr_storage> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    sockaddr_storage s{};
    auto* a = reinterpret_cast<sockaddr_in6*>(&s);
    a->sin6_family = AF_INET6;
    if (inet_pton(AF_INET6, line.c_str(), &a->sin6_addr) == 1) out.push_back(s);
  }
  return out;
}

void lookUp(benchmark::State& state, const std::string& path, const std::vector<sockaddr_storage>& addresses) {
  MMDB_s mmdb;
  if (addresses.empty() || MMDB_open(path.c_str(), MMDB_MODE_MMAP, &mmdb) != MMDB_SUCCESS) {
    state.SkipWithError(("cannot open " + path + " or no addresses").c_str());
    return;
  }
  size_t i = 0, bytes = 0;
  for (auto _ : state) {
    int error = 0;
    MMDB_lookup_result_s r =
        MMDB_lookup_sockaddr(&mmdb, reinterpret_cast<const sockaddr*>(&addresses[i]), &error);
    if (++i == addresses.size()) i = 0;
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
  static const std::vector<sockaddr_storage> ipv4 = randomIpv4(1 << 16);
  static std::vector<sockaddr_storage> ipv6;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--ipv6=", 0) == 0) ipv6 = listedIpv6(arg.substr(7));
    else files.push_back(arg);
  }
  for (const std::string& path : files) {
    benchmark::RegisterBenchmark(("lookup4/" + path).c_str(), [path](benchmark::State& s) { lookUp(s, path, ipv4); });
    if (ipv6.empty()) continue;
    benchmark::RegisterBenchmark(("lookup6/" + path).c_str(), [path](benchmark::State& s) { lookUp(s, path, ipv6); });
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
