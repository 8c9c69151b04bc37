// The lookup library on the real database: a lookup through the exported
// GetAddressInt (random, random with each lookup waiting for the one before,
// and ascending addresses, both texts copied), through a handle (one
// address, a batch, eight threads on one handle; the Python module beside a
// dict), the same through the core (also for each kind of prefix on its
// own) and through the plain binary searches for comparison, the load of
// the packed and the plain file next to its parts (liblzma alone unpacking
// the stream; validating and building the table).
// The memory a load keeps is measured in a fresh process, where every page
// counts however it was allocated (bench/reload_host.cpp).
//
//   build/release/bench/lookup_bench --benchmark_repetitions=9
//       --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "gazetfmt/lzma_codec.h"
#include "library/include/rarudideza.h"
#include "library/loaded_data.h"
#include "lookup/library_binding.h"
#include "tests/kit/quiet_stdout.h"
#include "tests/kit/real_gazet.h"
#include "tests/kit/run_process.h"
#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {


// gazet.dat of the real database, plain and packed, made once per run.
struct RealData {
  TempDir dir;
  std::string plainPath, packedPath;
  Bytes plain, packed;
  LoadedData loaded;  // from the packed file
  LibraryBinding exports;  // of the built librarudideza.so, loaded with the packed file
  gazet_db* handle = nullptr;  // the packed file opened through the same library
  std::vector<uint32_t> random, ascending;
  bool ok = false;
};

RealData* realData(benchmark::State& state) {
  static std::unique_ptr<RealData> data = [] {
    auto d = std::make_unique<RealData>();
    std::string qqwry = realDatabasePath();
    if (qqwry.empty()) return d;
    d->plainPath = d->dir.file("plain.dat");
    d->packedPath = d->dir.file("gazet.dat");
    {
      QuietStdout quiet;
      d->plain = convertToGazet(qqwry, d->plainPath, false);
      d->packed = convertToGazet(qqwry, d->packedPath, true);
    }
    if (d->plain.empty() || d->packed.empty()) return d;
    if (loadGazetData(d->packedPath.c_str(), &d->loaded) != LoadStatus::kLoaded) return d;
    void* so = dlopen(gazetLibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (so == nullptr) return d;
    d->exports.getAddressInt = reinterpret_cast<decltype(&GetAddressInt)>(dlsym(so, "GetAddressInt"));
    d->exports.reloadFrom = reinterpret_cast<decltype(&ReloadFrom)>(dlsym(so, "ReloadFrom"));
    d->exports.open = reinterpret_cast<decltype(&gazet_open)>(dlsym(so, "gazet_open"));
    d->exports.lookup = reinterpret_cast<decltype(&gazet_lookup)>(dlsym(so, "gazet_lookup"));
    d->exports.lookupMany =
        reinterpret_cast<decltype(&gazet_lookup_many)>(dlsym(so, "gazet_lookup_many"));
    if (!d->exports.getAddressInt || !d->exports.reloadFrom ||
        !d->exports.reloadFrom(d->packedPath.c_str()) || !d->exports.open || !d->exports.lookup ||
        !d->exports.lookupMany || d->exports.open(d->packedPath.c_str(), &d->handle) != GAZET_OK) {
      return d;
    }
    std::mt19937 rng(42);
    d->random.resize(1 << 20);
    for (uint32_t& a : d->random) a = uint32_t(rng());
    d->ascending = d->random;
    std::sort(d->ascending.begin(), d->ascending.end());
    d->ok = true;
    return d;
  }();
  if (!data->ok) {
    state.SkipWithError("needs the real database (scripts/fetch-data.sh) and the built library");
    return nullptr;
  }
  return data.get();
}

void lookUpThroughExport(benchmark::State& state, const std::vector<uint32_t>& addresses,
                         const LibraryBinding& e) {
  const size_t mask = addresses.size() - 1;
  size_t i = 0;
  for (auto _ : state) {
    const LocationResult* r = e.getAddressInt(addresses[i++ & mask]);
    benchmark::DoNotOptimize(r->country[0]);
    benchmark::DoNotOptimize(r->area[0]);
  }
}

void BM_GetAddressIntRandom(benchmark::State& state) {
  if (RealData* d = realData(state)) lookUpThroughExport(state, d->random, d->exports);
}
BENCHMARK(BM_GetAddressIntRandom);

// Each address waits for the answer before it: the latency of one lookup,
// as a host that uses every answer before its next call sees it (the loop
// above lets the processor overlap the memory reads of many lookups).
void BM_GetAddressIntRandomDependent(benchmark::State& state) {
  RealData* d = realData(state);
  if (d == nullptr) return;
  static volatile uint32_t opaqueZero = 0;
  const uint32_t zero = opaqueZero;
  const size_t mask = d->random.size() - 1;
  size_t i = 0;
  uint32_t carried = 0;
  for (auto _ : state) {
    const LocationResult* r = d->exports.getAddressInt(d->random[i++ & mask] ^ carried);
    carried = (uint8_t(r->country[0]) | uint8_t(r->area[0])) & zero;
  }
  benchmark::DoNotOptimize(carried);
}
BENCHMARK(BM_GetAddressIntRandomDependent);

void BM_GetAddressIntAscending(benchmark::State& state) {
  if (RealData* d = realData(state)) lookUpThroughExport(state, d->ascending, d->exports);
}
BENCHMARK(BM_GetAddressIntAscending);

// Every address of 1.0.0.0 to 1.15.255.255 in turn.
void BM_GetAddressIntConsecutive(benchmark::State& state) {
  RealData* d = realData(state);
  if (d == nullptr) return;
  uint32_t a = 0;
  for (auto _ : state) {
    const LocationResult* r = d->exports.getAddressInt(0x01000000 | (a++ & 0xFFFFF));
    benchmark::DoNotOptimize(r->country[0]);
    benchmark::DoNotOptimize(r->area[0]);
  }
}
BENCHMARK(BM_GetAddressIntConsecutive);

// The handle's one-address lookup through the library: the texts are
// located (pointers and lengths), not copied.
void BM_HandleLookupRandom(benchmark::State& state) {
  RealData* d = realData(state);
  if (d == nullptr) return;
  const size_t mask = d->random.size() - 1;
  size_t i = 0;
  gazet_answer a;
  for (auto _ : state) {
    d->exports.lookup(d->handle, d->random[i++ & mask], &a);
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_HandleLookupRandom);

// The same, and the first byte of each text read, as a host that uses the
// texts does (GetAddressInt reads them all to copy them).
void BM_HandleLookupRandomTextsRead(benchmark::State& state) {
  RealData* d = realData(state);
  if (d == nullptr) return;
  const size_t mask = d->random.size() - 1;
  size_t i = 0;
  gazet_answer a;
  for (auto _ : state) {
    d->exports.lookup(d->handle, d->random[i++ & mask], &a);
    benchmark::DoNotOptimize(a.country[0]);
    benchmark::DoNotOptimize(a.area[0]);
  }
}
BENCHMARK(BM_HandleLookupRandomTextsRead);

// gazet_lookup_many over batches of state.range(0) random addresses;
// per_address is the time of one address.
void BM_HandleLookupManyRandom(benchmark::State& state) {
  RealData* d = realData(state);
  if (d == nullptr) return;
  const size_t batch = size_t(state.range(0));
  std::vector<gazet_answer> answers(batch);
  size_t at = 0;
  for (auto _ : state) {
    if (at + batch > d->random.size()) at = 0;
    d->exports.lookupMany(d->handle, d->random.data() + at, batch, answers.data());
    benchmark::DoNotOptimize(answers.data());
    benchmark::ClobberMemory();
    at += batch;
  }
  state.counters["per_address"] = benchmark::Counter(
      double(batch), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HandleLookupManyRandom)->Arg(16)->Arg(1024);

// Threads looking up through one handle at once; items_per_second is the
// aggregate over the threads.
void BM_HandleLookupThreads(benchmark::State& state) {
  RealData* d = realData(state);
  if (d == nullptr) return;
  const size_t mask = d->random.size() - 1;
  size_t i = size_t(state.thread_index()) * 7919;
  gazet_answer a;
  for (auto _ : state) {
    d->exports.lookup(d->handle, d->random[i++ & mask], &a);
    benchmark::DoNotOptimize(a);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HandleLookupThreads)->Threads(1)->Threads(8)->UseRealTime();

// The core's lookup without the export around it, of the first `count` (a
// power of two) of the addresses in turn, again and again.
void lookUpThroughCore(benchmark::State& state, const LookupTable& t, const uint32_t* addresses,
                       size_t count) {
  const size_t mask = count - 1;
  char country[kTextBufferSize], area[kTextBufferSize];
  size_t i = 0;
  for (auto _ : state) {
    t.copyTexts(addresses[i++ & mask], country, area);
    benchmark::DoNotOptimize(country[0]);
    benchmark::DoNotOptimize(area[0]);
  }
}

void BM_CoreLookupRandom(benchmark::State& state) {
  RealData* d = realData(state);
  if (d != nullptr) lookUpThroughCore(state, d->loaded.table, d->random.data(), d->random.size());
}
BENCHMARK(BM_CoreLookupRandom);

// The core's lookup of the random addresses of one kind only: those whose
// prefix has one answer (arg 1) or those whose prefix is searched (arg 0).
// Each kind alone lets the processor foresee the path; the mixed stream
// above shows what it costs that it cannot.
void BM_CoreLookupRandomByPrefixKind(benchmark::State& state) {
  RealData* d = realData(state);
  if (d == nullptr) return;
  const bool oneAnswer = state.range(0) != 0;
  std::vector<uint32_t> addresses;
  for (uint32_t a : d->random) {
    const bool answered = d->loaded.table.answeredByPrefix(a);
    if (answered == oneAnswer) addresses.push_back(a);
  }
  if (addresses.empty()) return state.SkipWithError("no address of that kind");
  state.counters["share"] = double(addresses.size()) / double(d->random.size());
  size_t whole = 1;
  while (2 * whole <= addresses.size()) whole *= 2;
  lookUpThroughCore(state, d->loaded.table, addresses.data(), whole);
}
BENCHMARK(BM_CoreLookupRandomByPrefixKind)->Arg(1)->Arg(0);

// The two binary searches over the image, decoding records as they go,
// for comparison; the texts are found, not copied.
void BM_PlainSearchRandom(benchmark::State& state) {
  RealData* d = realData(state);
  if (d == nullptr) return;
  GazetView view;
  if (!openGazetView(ByteSpan(d->plain), &view)) return state.SkipWithError("view");
  size_t i = 0;
  for (auto _ : state) {
    ResolvedLocation r;
    resolveAddress(view, d->random[i++ & (d->random.size() - 1)], &r);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_PlainSearchRandom);

// Whole loads of the converted real database, file read included.
void loadRepeatedly(benchmark::State& state, bool packed) {
  RealData* d = realData(state);
  if (d == nullptr) return;
  const std::string& path = packed ? d->packedPath : d->plainPath;
  for (auto _ : state) {
    LoadedData loaded;
    if (loadGazetData(path.c_str(), &loaded) != LoadStatus::kLoaded) return state.SkipWithError("load");
    benchmark::DoNotOptimize(loaded);
  }
}

void BM_LoadPackedFile(benchmark::State& state) { loadRepeatedly(state, true); }
BENCHMARK(BM_LoadPackedFile)->Unit(benchmark::kMillisecond);

void BM_LoadPlainFile(benchmark::State& state) { loadRepeatedly(state, false); }
BENCHMARK(BM_LoadPlainFile)->Unit(benchmark::kMillisecond);

// liblzma alone, decoding the packed file's stream into a buffer it already has.
void BM_UnpackStreamOnly(benchmark::State& state) {
  RealData* d = realData(state);
  if (d == nullptr) return;
  GazetHeader h;
  GazetHeader::decodeFrom(ByteSpan(d->packed), &h);
  const uint8_t* block = d->packed.data() + h.packedOffset;
  ByteSpan stream(block + kPackedHeadSize, h.packedLength - kPackedHeadSize);
  Bytes out(h.unpackedLength);
  for (auto _ : state) {
    if (unpackLzma(block, stream, out.data(), out.size()) != UnpackStatus::kOk) {
      return state.SkipWithError("unpack");
    }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_UnpackStreamOnly)->Unit(benchmark::kMillisecond);

// The load-time work on an image in memory: validating every record and
// building the interval table.
void BM_BuildTableOnly(benchmark::State& state) {
  RealData* d = realData(state);
  if (d == nullptr) return;
  GazetView view;
  if (!openGazetView(ByteSpan(d->plain), &view)) return state.SkipWithError("view");
  for (auto _ : state) {
    LookupTable table;
    if (buildLookupTable(view, &table) != TableStatus::kBuilt) return state.SkipWithError("table");
    benchmark::DoNotOptimize(table);
  }
  LookupTable table;
  buildLookupTable(view, &table);
  state.counters["intervals"] = double(table.intervalCount());
  state.counters["spans"] = double(view.spanCount);
  state.counters["details"] = double(view.detailCount);
}
BENCHMARK(BM_BuildTableOnly)->Unit(benchmark::kMillisecond);

constexpr char kPythonTimings[] = R"(
import ipaddress, random, statistics, sys, timeit
import gazet
db = gazet.Database(sys.argv[1])
rng = random.Random(42)
numbers = [rng.getrandbits(32) for _ in range(4096)]
texts = [str(ipaddress.IPv4Address(n)) for n in numbers]
places = {n: db.lookup(n) for n in numbers}
lookup, lookup_many = db.lookup, db.lookup_many
def median_ns(fn):
    return statistics.median(timeit.repeat(fn, number=1, repeat=15)) * 1e9 / len(numbers)
rounds = iter([[rng.getrandbits(32) for _ in numbers] for _ in range(15)])
print("dict", median_ns(lambda: [places[n] for n in numbers]))
print("lookup_int", median_ns(lambda: [lookup(n) for n in numbers]))
print("lookup_int_fresh", median_ns(lambda: [lookup(n) for n in next(rounds)]))
print("lookup_text", median_ns(lambda: [lookup(t) for t in texts]))
print("lookup_many", median_ns(lambda: lookup_many(numbers)))
)";

// The Python module against a plain dict of the same answers, in one
// python3 process, per call (medians of 15 rounds of 4096 random addresses;
// _fresh: new addresses every round, so that the module's cache of places
// rarely helps).
void BM_PythonLookupVsDict(benchmark::State& state) {
  RealData* d = realData(state);
  if (d == nullptr) return;
  std::string script = d->dir.file("timings.py");
  {
    std::ofstream out(script);
    out << kPythonTimings;
  }
  ProcessResult r;
  for (auto _ : state) {
    r = runProcess({"/usr/bin/python3", script, d->packedPath},
                   {"", {"PYTHONPATH=" GAZET_SOURCE_DIR "/python", "GAZET_LIBRARY=" + gazetLibraryPath()}, ""});
  }
  if (r.exitCode != 0) return state.SkipWithError(("python3: " + r.err).c_str());
  std::istringstream lines(r.out);
  std::string name;
  double ns;
  while (lines >> name >> ns) state.counters[name + "_ns"] = ns;
  state.counters["lookup_int_per_dict"] = state.counters["lookup_int_ns"] / state.counters["dict_ns"];
}
BENCHMARK(BM_PythonLookupVsDict)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gazet

BENCHMARK_MAIN();
