// The text listing of the real database, formatted and written through to
// /dev/null, so that the formatting is what is measured and not the disk.
#include <benchmark/benchmark.h>

#include "export/text_listing.h"
#include "tests/kit/quiet_stdout.h"
#include "tests/kit/real_gazet.h"
#include "tests/kit/run_process.h"

namespace gazet {
namespace {

void BM_TextListing(benchmark::State& state) {
  const std::string path = realDatabasePath();
  Model model;
  uint32_t inputSize = 0;
  QuietStdout quiet;
  if (path.empty() || !readQqwryModel(path, "", &model, &inputSize)) {
    state.SkipWithError("the real database has not been fetched (scripts/fetch-data.sh)");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(writeTextListing(model, "/dev/null").written());
  }
  state.counters["records"] = double(model.ranges.records.size());
}
BENCHMARK(BM_TextListing)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace gazet

BENCHMARK_MAIN();
