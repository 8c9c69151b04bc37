// The walk over the real database: loading the file and reading it into the
// model, as every conversion starts.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "source/source_reader.h"
#include "tests/kit/run_process.h"

namespace gazet {
namespace {


void BM_LoadAndWalk(benchmark::State& state) {
  const std::string path = realDatabasePath();
  if (path.empty()) {
    state.SkipWithError("the real database has not been fetched (scripts/fetch-data.sh)");
    return;
  }
  size_t records = 0;
  for (auto _ : state) {
    SourceImage image;
    Model model;
    if (!loadSource(path, &image) || !readSource(image, path, SourceRequest{}, &model)) {
      state.SkipWithError("the real database did not load");
      return;
    }
    records = model.ranges.records.size();
    benchmark::DoNotOptimize(records);
    state.PauseTiming();  // freeing the model is not part of the walk
    { Model gone = std::move(model); }
    state.ResumeTiming();
  }
  state.counters["records"] = double(records);
}
BENCHMARK(BM_LoadAndWalk)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace gazet

BENCHMARK_MAIN();
