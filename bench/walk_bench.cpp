// The walk over the real databases: loading the file and reading it into
// the model, as every conversion starts. The ipdb edition is read as a
// plain conversion reads it (IPv4 only) and with everything a reader can
// be asked for (the IPv6 model and the places' details).
#include <benchmark/benchmark.h>

#include <string>

#include "source/source_reader.h"
#include "tests/kit/real_ipdb.h"
#include "tests/kit/run_process.h"

namespace gazet {
namespace {

struct Wanted {
  bool ipv6AndDetails = false;
};

void loadAndWalk(benchmark::State& state, const std::string& path, Wanted wanted) {
  if (path.empty()) {
    state.SkipWithError("the real database has not been fetched (scripts/fetch-data.sh)");
    return;
  }
  size_t records = 0;
  for (auto _ : state) {
    SourceImage image;
    Model model;
    Model6 model6;
    PlaceDetails details;
    SourceRequest request;
    if (wanted.ipv6AndDetails) {
      request.model6 = &model6;
      request.details = &details;
    }
    if (!loadSource(path, &image) || !readSource(image, path, request, &model)) {
      state.SkipWithError("the real database did not load");
      return;
    }
    records = model.ranges.records.size();
    benchmark::DoNotOptimize(records);
    state.PauseTiming();  // freeing the models is not part of the walk
    {
      Model gone = std::move(model);
      Model6 gone6 = std::move(model6);
      PlaceDetails goneDetails = std::move(details);
    }
    state.ResumeTiming();
  }
  state.counters["records"] = double(records);
}

void BM_LoadAndWalk(benchmark::State& state) { loadAndWalk(state, realDatabasePath(), {}); }
BENCHMARK(BM_LoadAndWalk)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_LoadAndWalkIpdb(benchmark::State& state) { loadAndWalk(state, realIpdbPath(), {}); }
BENCHMARK(BM_LoadAndWalkIpdb)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_LoadAndWalkIpdbWithIpv6AndDetails(benchmark::State& state) {
  loadAndWalk(state, realIpdbPath(), {true});
}
BENCHMARK(BM_LoadAndWalkIpdbWithIpv6AndDetails)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace gazet

BENCHMARK_MAIN();
