// The LZMA decoders alone on the real database's packed payload, side by
// side in one run: the LZMA SDK's one-call decoder that the library uses
// (unpackLzma) and liblzma's raw decoder as the library called it before,
// with a dictionary of the unpacked length, which it fills and then copies
// out. Both decode into a buffer they already have; the rate counts
// unpacked bytes.
//
//   taskset -c N build/release/bench/lzma_decode_bench --benchmark_repetitions=9
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <lzma.h>

#include <algorithm>
#include <memory>

#include "gazetfmt/gazet_format.h"
#include "gazetfmt/lzma_codec.h"
#include "gazetfmt/packed_block.h"
#include "tests/kit/quiet_stdout.h"
#include "tests/kit/real_gazet.h"
#include "tests/kit/run_process.h"
#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {

struct Packed {
  Bytes file;
  GazetHeader header;
  bool ok = false;
  const uint8_t* block() const { return file.data() + header.packedOffset; }
  ByteSpan stream() const {
    return ByteSpan(block() + kPackedHeadSize, header.packedLength - kPackedHeadSize);
  }
};

const Packed* realPacked(benchmark::State& state) {
  static std::unique_ptr<Packed> packed = [] {
    auto p = std::make_unique<Packed>();
    const std::string qqwry = realDatabasePath();
    if (qqwry.empty()) return p;
    TempDir dir;
    QuietStdout quiet;
    p->file = convertToGazet(qqwry, dir.file("gazet.dat"), true);
    p->ok = GazetHeader::decodeFrom(ByteSpan(p->file), &p->header) && p->header.isPacked();
    return p;
  }();
  if (!packed->ok) state.SkipWithError("no real database");
  return packed->ok ? packed.get() : nullptr;
}

// liblzma's raw LZMA1 decoder with the settings the library gave it.
bool liblzmaUnpack(const uint8_t* properties, ByteSpan stream, uint8_t* out, size_t outLength) {
  const uint8_t b = properties[0];
  lzma_options_lzma opt{};
  opt.lc = b % 9;
  opt.lp = (b % 45) / 9;
  opt.pb = b / 45;
  opt.dict_size = std::clamp<uint32_t>(getU32(properties + 1), LZMA_DICT_SIZE_MIN,
                                       std::max<uint32_t>(uint32_t(outLength), LZMA_DICT_SIZE_MIN));
  opt.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
  lzma_set_ext_size(opt, uint64_t(outLength));
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream strm = LZMA_STREAM_INIT;
  if (lzma_raw_decoder(&strm, filters) != LZMA_OK) return false;
  strm.next_in = stream.data();
  strm.avail_in = stream.size();
  strm.next_out = out;
  strm.avail_out = outLength;
  lzma_ret ret;
  do {
    ret = lzma_code(&strm, LZMA_FINISH);
  } while (ret == LZMA_OK);
  const bool ok = ret == LZMA_STREAM_END && strm.total_out == outLength;
  lzma_end(&strm);
  return ok;
}

template <typename Unpack>
void decode(benchmark::State& state, Unpack unpack) {
  const Packed* p = realPacked(state);
  if (p == nullptr) return;
  Bytes out(p->header.unpackedLength);
  for (auto _ : state) {
    if (!unpack(*p, out.data(), out.size())) return state.SkipWithError("unpack");
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}

void BM_DecodeLzmaSdk(benchmark::State& state) {
  decode(state, [](const Packed& p, uint8_t* out, size_t n) {
    return unpackLzma(p.block(), p.stream(), out, n) == UnpackStatus::kOk;
  });
}
BENCHMARK(BM_DecodeLzmaSdk)->Unit(benchmark::kMillisecond);

void BM_DecodeLiblzma(benchmark::State& state) {
  decode(state, [](const Packed& p, uint8_t* out, size_t n) {
    return liblzmaUnpack(p.block(), p.stream(), out, n);
  });
}
BENCHMARK(BM_DecodeLiblzma)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gazet

BENCHMARK_MAIN();
