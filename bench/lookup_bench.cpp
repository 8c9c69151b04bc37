// The lookup library on the real database (or on the files of
// GAZET_BENCH_DIR, see bench/make_bench_dir.sh): random lookups of record
// with both texts copied out as a host does, through GetAddressInt, the
// handle (one address, with and without the range; batches) and, where
// they were built in, the peers on the same ranges (ip2region with its
// whole xdb in memory, libmaxminddb); beside them the older measures,
// named for what they read (the texts located only, or their first
// bytes), dependent and ordered lookups, threads, the Python module, the
// core and the plain binary searches, and the loads with their parts
// (the decoder alone unpacking the stream; validating and building the table).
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
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "bench/lookup_peers.h"
#include "common/whole_file.h"
#include "gazetfmt/lzma_codec.h"
#include "library/include/rarudideza.h"
#include "library/loaded_data.h"
#include "tests/kit/quiet_stdout.h"
#include "tests/kit/real_gazet.h"
#include "tests/kit/run_process.h"
#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {

// The exports of the built librarudideza.so that the benchmarks call.
struct Exports {
  decltype(&GetAddressInt) getAddressInt = nullptr;
  decltype(&ReloadFrom) reloadFrom = nullptr;
  decltype(&gazet_open) open = nullptr;
  decltype(&gazet_lookup) lookup = nullptr;
  decltype(&gazet_lookup_with) lookupWith = nullptr;
  decltype(&gazet_lookup_many) lookupMany = nullptr;
  decltype(&gazet_lookup_many_with) lookupManyWith = nullptr;

  bool bind(void* so) {
    auto get = [so](auto* fn, const char* name) {
      *fn = reinterpret_cast<std::remove_reference_t<decltype(*fn)>>(dlsym(so, name));
      return *fn != nullptr;
    };
    return get(&getAddressInt, "GetAddressInt") && get(&reloadFrom, "ReloadFrom") &&
           get(&open, "gazet_open") && get(&lookup, "gazet_lookup") && get(&lookupWith, "gazet_lookup_with") &&
           get(&lookupMany, "gazet_lookup_many") && get(&lookupManyWith, "gazet_lookup_many_with");
  }
};

// gazet.dat, plain and packed, made once per run from the real database or
// taken from GAZET_BENCH_DIR (plain.dat, packed.dat, and the peers' files
// peer.xdb and peer.mmdb where they exist).
struct RealData {
  TempDir dir;
  std::string plainPath, packedPath;
  Bytes plain, packed;
  LoadedData loaded;  // from the packed file
  Exports exports;    // of the built librarudideza.so, loaded with the packed file
  gazet_db* handle = nullptr;  // the packed file opened through the same library
  LookupPeers peers;
  bool peersAgree = false;  // the ip2region peer answers as the library does
  std::vector<uint32_t> random, ascending;
  bool ok = false;
};

bool readBytes(const std::string& path, Bytes* out) {
  return readWholeFile(path.c_str(), [out](size_t size) {
           out->resize(size);
           return out->data();
         }) == WholeFileStatus::kRead;
}

bool makeFiles(RealData* d) {
  if (const char* given = std::getenv("GAZET_BENCH_DIR")) {
    const std::string at = std::string(given) + "/";
    d->plainPath = at + "plain.dat";
    d->packedPath = at + "packed.dat";
    if (!readBytes(d->plainPath, &d->plain) || !readBytes(d->packedPath, &d->packed)) return false;
    d->peers.open(at + "peer.xdb", at + "peer.mmdb");
    return true;
  }
  std::string qqwry = realDatabasePath();
  if (qqwry.empty()) return false;
  d->plainPath = d->dir.file("plain.dat");
  d->packedPath = d->dir.file("gazet.dat");
  QuietStdout quiet;
  d->plain = convertToGazet(qqwry, d->plainPath, false);
  d->packed = convertToGazet(qqwry, d->packedPath, true);
  return !d->plain.empty() && !d->packed.empty();
}

// Whether the ip2region peer gives every one of some random addresses the
// library's texts: the peers' files hold the same data.
bool peersAgree(RealData* d) {
  if (!d->peers.hasXdb()) return false;
  char region[4096];
  for (size_t i = 0; i < 4096; ++i) {
    gazet_answer a;
    d->exports.lookup(d->handle, d->random[i], &a);
    d->peers.searchXdb(d->random[i], region, sizeof region);
    if (std::string(a.country, a.country_length) + "|" + std::string(a.area, a.area_length) != region) {
      return false;
    }
  }
  return true;
}

RealData* realData(benchmark::State& state) {
  static std::unique_ptr<RealData> data = [] {
    auto d = std::make_unique<RealData>();
    if (!makeFiles(d.get())) return d;
    if (loadGazetData(d->packedPath.c_str(), &d->loaded) != LoadStatus::kLoaded) return d;
    void* so = dlopen(gazetLibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (so == nullptr || !d->exports.bind(so) || !d->exports.reloadFrom(d->packedPath.c_str()) ||
        d->exports.open(d->packedPath.c_str(), &d->handle) != GAZET_OK) {
      return d;
    }
    std::mt19937 rng(42);
    d->random.resize(1 << 20);
    for (uint32_t& a : d->random) a = uint32_t(rng());
    d->ascending = d->random;
    std::sort(d->ascending.begin(), d->ascending.end());
    d->peersAgree = peersAgree(d.get());
    d->ok = true;
    return d;
  }();
  if (!data->ok) {
    state.SkipWithError("needs the real database (scripts/fetch-data.sh) and the built library");
    return nullptr;
  }
  return data.get();
}

// What a host does with an answer: both texts copied out whole, into
// buffers of its own (the texts of the data are far shorter).
struct CopiedTexts {
  static constexpr size_t kRoom = 4096;
  char country[kRoom], area[kRoom];

  void copy(const char* c, size_t cLength, const char* a, size_t aLength) {
    std::memcpy(country, c, std::min(cLength, kRoom));
    std::memcpy(area, a, std::min(aLength, kRoom));
    benchmark::DoNotOptimize(country);
    benchmark::DoNotOptimize(area);
  }
  void copy(const gazet_answer& a) { copy(a.country, a.country_length, a.area, a.area_length); }
  // Terminated texts, as the classic exports give them.
  void copy(const LocationResult& r) {
    copy(r.country, std::strlen(r.country), r.area, std::strlen(r.area));
  }
};

// Runs lookUp(address) once an iteration, over `addresses` (a power of
// two of them) in turn.
template <typename LookUp>
void eachAddress(benchmark::State& state, const std::vector<uint32_t>& addresses, LookUp lookUp) {
  const size_t mask = addresses.size() - 1;
  size_t i = 0;
  for (auto _ : state) lookUp(addresses[i++ & mask]);
}

// Runs lookUp(addresses, n) once an iteration over the next n = `batch`
// random addresses; per_address is the time of one address.
template <typename LookUp>
void eachBatch(benchmark::State& state, const RealData& d, size_t batch, LookUp lookUp) {
  size_t at = 0;
  for (auto _ : state) {
    if (at + batch > d.random.size()) at = 0;
    lookUp(d.random.data() + at, batch);
    at += batch;
  }
  state.counters["per_address"] = benchmark::Counter(
      double(batch), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// ---- Of record: random addresses, both texts copied ----

void BM_GetAddressIntRandomTextsCopied(benchmark::State& state) {
  RealData* d = realData(state);
  if (d == nullptr) return;
  CopiedTexts out;
  eachAddress(state, d->random, [&](uint32_t a) { out.copy(*d->exports.getAddressInt(a)); });
}
BENCHMARK(BM_GetAddressIntRandomTextsCopied);

// gazet_lookup_with, flags state.range(0): 1 the range (gazet_lookup), 0 none.
void BM_HandleLookupRandomTextsCopied(benchmark::State& state) {
  RealData* d = realData(state);
  if (d == nullptr) return;
  const unsigned flags = unsigned(state.range(0));
  CopiedTexts out;
  gazet_answer answer;
  eachAddress(state, d->random, [&](uint32_t a) {
    d->exports.lookupWith(d->handle, a, flags, &answer);
    out.copy(answer);
  });
}
BENCHMARK(BM_HandleLookupRandomTextsCopied)->ArgName("range")->Arg(GAZET_RANGE)->Arg(0);

// gazet_lookup_many_with over batches of state.range(0) random addresses,
// flags state.range(1), every text copied after the call; per_address is
// the time of one address.
void BM_HandleLookupManyRandomTextsCopied(benchmark::State& state) {
  RealData* d = realData(state);
  if (d == nullptr) return;
  const unsigned flags = unsigned(state.range(1));
  std::vector<gazet_answer> answers(size_t(state.range(0)));
  CopiedTexts out;
  eachBatch(state, *d, answers.size(), [&](const uint32_t* addresses, size_t n) {
    d->exports.lookupManyWith(d->handle, addresses, n, flags, answers.data());
    for (const gazet_answer& a : answers) out.copy(a);
  });
}
BENCHMARK(BM_HandleLookupManyRandomTextsCopied)
    ->ArgNames({"batch", "range"})
    ->Args({16, GAZET_RANGE})
    ->Args({1024, GAZET_RANGE})
    ->Args({1024, 0});

// ip2region, its whole xdb in memory: the search copies the region (the
// country text, '|', the area text) into the caller's buffer.
void BM_Ip2regionSearchRandomTextsCopied(benchmark::State& state) {
  RealData* d = realData(state);
  if (d == nullptr) return;
  if (!d->peers.hasXdb()) return state.SkipWithError("no ip2region peer (bench/make_bench_dir.sh)");
  if (!d->peersAgree) return state.SkipWithError("the ip2region peer answers other texts");
  CopiedTexts out;
  eachAddress(state, d->random, [&](uint32_t a) {
    d->peers.searchXdb(a, out.country, CopiedTexts::kRoom);
    benchmark::DoNotOptimize(out.country);
  });
}
BENCHMARK(BM_Ip2regionSearchRandomTextsCopied);

// libmaxminddb: the lookup and both values, copied.
void BM_MaxminddbLookupRandomTextsCopied(benchmark::State& state) {
  RealData* d = realData(state);
  if (d == nullptr) return;
  if (!d->peers.hasMmdb()) return state.SkipWithError("no libmaxminddb peer (bench/make_bench_dir.sh)");
  CopiedTexts out;
  eachAddress(state, d->random, [&](uint32_t a) {
    PeerTexts t;
    d->peers.lookUpMmdb(a, &t);
    out.copy(t.country, t.countryLength, t.area, t.areaLength);
  });
}
BENCHMARK(BM_MaxminddbLookupRandomTextsCopied);

// ---- Older measures, named for what they read ----

// GetAddressInt with the first byte of each text read: the processor
// overlaps lookups that a host which copies the texts cannot.
void BM_GetAddressIntRandomFirstBytesRead(benchmark::State& state) {
  RealData* d = realData(state);
  if (d == nullptr) return;
  eachAddress(state, d->random, [&](uint32_t a) {
    const LocationResult* r = d->exports.getAddressInt(a);
    benchmark::DoNotOptimize(r->country[0]);
    benchmark::DoNotOptimize(r->area[0]);
  });
}
BENCHMARK(BM_GetAddressIntRandomFirstBytesRead);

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

// Ascending addresses (the random ones sorted), both texts copied.
void BM_GetAddressIntAscendingTextsCopied(benchmark::State& state) {
  RealData* d = realData(state);
  if (d == nullptr) return;
  CopiedTexts out;
  eachAddress(state, d->ascending, [&](uint32_t a) { out.copy(*d->exports.getAddressInt(a)); });
}
BENCHMARK(BM_GetAddressIntAscendingTextsCopied);

// Every address of 1.0.0.0 to 1.15.255.255 in turn, first bytes read.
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

// The handle's one-address lookup with the range: the texts located
// (pointers and lengths), not read.
void BM_HandleLookupRandomTextsLocated(benchmark::State& state) {
  RealData* d = realData(state);
  if (d == nullptr) return;
  gazet_answer answer;
  eachAddress(state, d->random, [&](uint32_t a) {
    d->exports.lookup(d->handle, a, &answer);
    benchmark::DoNotOptimize(answer);
  });
}
BENCHMARK(BM_HandleLookupRandomTextsLocated);

// The same, and the first byte of each text read.
void BM_HandleLookupRandomFirstBytesRead(benchmark::State& state) {
  RealData* d = realData(state);
  if (d == nullptr) return;
  gazet_answer answer;
  eachAddress(state, d->random, [&](uint32_t a) {
    d->exports.lookup(d->handle, a, &answer);
    benchmark::DoNotOptimize(answer.country[0]);
    benchmark::DoNotOptimize(answer.area[0]);
  });
}
BENCHMARK(BM_HandleLookupRandomFirstBytesRead);

// gazet_lookup_many over batches of state.range(0) random addresses, the
// texts located, not read; per_address is the time of one address.
void BM_HandleLookupManyRandomTextsLocated(benchmark::State& state) {
  RealData* d = realData(state);
  if (d == nullptr) return;
  std::vector<gazet_answer> answers(size_t(state.range(0)));
  eachBatch(state, *d, answers.size(), [&](const uint32_t* addresses, size_t n) {
    d->exports.lookupMany(d->handle, addresses, n, answers.data());
    benchmark::DoNotOptimize(answers.data());
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_HandleLookupManyRandomTextsLocated)->Arg(16)->Arg(1024);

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

// The decoder alone, decoding the packed file's stream into a buffer it already has.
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
    r = runProcess({GAZET_PYTHON, script, d->packedPath},
                   {"", {"PYTHONPATH=" GAZET_PYTHON_MODULE_DIR}, ""});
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
