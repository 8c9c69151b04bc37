// The walk over the real databases: loading the file and reading it into
// the model, as every conversion starts. The ipdb edition is read as a
// plain conversion reads it (IPv4 only) and with everything a reader can
// be asked for (the IPv6 model and the places' details), and beside it the
// QQwry file of the same ranges and texts (its twin, made once per run),
// whose walk the ipdb's is held to.
#include <benchmark/benchmark.h>

#include <string>

#include "source/source_reader.h"
#include "tests/kit/ipdb_to_qqwry.h"
#include "tests/kit/real_ipdb.h"
#include "tests/kit/run_process.h"
#include "tests/kit/temp_dir.h"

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

// The real ipdb's QQwry twin in a temporary file, made at the first call;
// empty when the ipdb is missing or unsound.
const std::string& ipdbTwinPath() {
  static TempDir dir;
  static const std::string path = [] {
    const std::string ipdb = realIpdbPath();
    SourceImage image;
    QqwryBuilder builder;
    std::string error;
    if (ipdb.empty() || !loadSource(ipdb, &image) ||
        !qqwryOfIpdb(image.bytes(), &builder, &error)) {
      return std::string();
    }
    writeFile(dir.file("twin.dat"), builder.build());
    return dir.file("twin.dat");
  }();
  return path;
}

void BM_LoadAndWalkIpdbTwin(benchmark::State& state) { loadAndWalk(state, ipdbTwinPath(), {}); }
BENCHMARK(BM_LoadAndWalkIpdbTwin)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace gazet

BENCHMARK_MAIN();
