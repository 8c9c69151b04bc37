// gazet.dat from the real database: encoding, the plain file, and packing,
// with liblzma packing the same payload alone as the yardstick for the
// packed file. Run with --benchmark_enable_random_interleaving=true so that
// the cases alternate and share the machine's noise.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <lzma.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "export/gazet_builder.h"
#include "export/gazet_writer.h"
#include "export/span_finder.h"
#include "gazetfmt/lzma_codec.h"
#include "gazetfmt/packed_block.h"
#include "tests/kit/quiet_stdout.h"
#include "tests/kit/real_gazet.h"
#include "tests/kit/run_process.h"
#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {


struct RealData {
  bool loaded = false;
  uint32_t inputSize = 0;
  Model model;    // as the walk leaves it, placement state untouched
  Bytes payload;  // the plain file after its header
};

const RealData& realData() {
  static RealData data = [] {
    RealData d;
    std::string path = realDatabasePath();
    QuietStdout quiet;
    if (path.empty() || !readQqwryModel(path, "", &d.model, &d.inputSize)) return d;
    Model copy = d.model;
    TempDir dir;
    if (!buildGazetFile(copy, GazetOutputSettings{dir.file("gazet.dat"), false}).written()) return d;
    Bytes file = readFileBytes(dir.file("gazet.dat"));
    d.payload.assign(file.begin() + kGazetHeaderSize, file.end());
    d.loaded = true;
    return d;
  }();
  return data;
}

bool needRealData(benchmark::State& state) {
  if (realData().loaded) return true;
  state.SkipWithError("the real database is missing (scripts/fetch-data.sh)");
  return false;
}

void BM_EncodeRecords(benchmark::State& state) {
  if (!needRealData(state)) return;
  for (auto _ : state) {
    // Copying the model and releasing it, and the encoded records, are not
    // part of encoding.
    state.PauseTiming();
    auto model = std::make_unique<Model>(realData().model);
    auto encoded = std::make_unique<EncodedGazet>();
    state.ResumeTiming();
    benchmark::DoNotOptimize(encodeGazetRecords(*model, encoded.get()));
    state.PauseTiming();
    model.reset();
    encoded.reset();
    state.ResumeTiming();
  }
}

// The spans alone: a pass over the real table that encoding starts with.
void BM_FindSpans(benchmark::State& state) {
  if (!needRealData(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(findSpans(realData().model.ranges.records));
}

void buildFile(benchmark::State& state, bool useLzma) {
  if (!needRealData(state)) return;
  TempDir dir;
  GazetOutputSettings settings{dir.file("gazet.dat"), useLzma};
  for (auto _ : state) {
    state.PauseTiming();
    auto model = std::make_unique<Model>(realData().model);
    state.ResumeTiming();
    benchmark::DoNotOptimize(buildGazetFile(*model, settings).written());
    state.PauseTiming();
    model.reset();
    state.ResumeTiming();
  }
  state.counters["bytes"] = double(readFileBytes(settings.outputPath).size());
}

void BM_BuildPlainFile(benchmark::State& state) { buildFile(state, false); }
// Encoding, packing, sealing and writing: what `gazet -l` adds to the walk.
void BM_BuildPackedFile(benchmark::State& state) { buildFile(state, true); }

void BM_PackLzma(benchmark::State& state) {
  if (!needRealData(state)) return;
  Bytes block;
  for (auto _ : state) {
    benchmark::DoNotOptimize(packBlock(ByteSpan(realData().payload), &block));
  }
  state.counters["stream"] = double(block.size() - kPackedHeadSize);
}

// liblzma alone, one call, the same settings as packBlock: raw LZMA1 without
// an end marker, preset 9 with lc 3, lp 0, pb 2, BT4, nice length 64 and the
// dictionary the payload's length.
void BM_LiblzmaAlone(benchmark::State& state) {
  if (!needRealData(state)) return;
  const Bytes& payload = realData().payload;
  lzma_options_lzma opt;
  lzma_lzma_preset(&opt, 9);
  opt.dict_size = uint32_t(payload.size());
  opt.lc = 3;
  opt.lp = 0;
  opt.pb = 2;
  opt.mode = LZMA_MODE_NORMAL;
  opt.nice_len = 64;
  opt.mf = LZMA_MF_BT4;
  opt.depth = 0;
  opt.ext_flags = 0;
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
  Bytes out(payload.size());
  size_t produced = 0;
  for (auto _ : state) {
    produced = 0;
    lzma_ret ret = lzma_raw_buffer_encode(filters, nullptr, payload.data(), payload.size(),
                                          out.data(), &produced, out.size());
    if (ret != LZMA_OK) state.SkipWithError("liblzma failed");
  }
  state.counters["stream"] = double(produced);
}

BENCHMARK(BM_EncodeRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindSpans)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildPlainFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildPackedFile)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_PackLzma)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_LiblzmaAlone)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

}  // namespace
}  // namespace gazet

BENCHMARK_MAIN();
