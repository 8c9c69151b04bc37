// A host of the lookup library in a fresh process, as a program that loads
// its data once at start: times one ReloadFrom of a file through the shared
// object's export (with --open, one gazet_open) and prints the
// milliseconds, then the KiB of resident memory the load keeps and the
// most it held on the way, then the processor time it took (user and
// system, every thread of the process, in milliseconds: on a busy machine
// the wall time of a load on several threads depends on the processors
// free; its work does not). The memory kept is the process's anonymous
// resident memory after the load less that before (the pages of the library's code that the load
// runs for the first time are not data it keeps), and its whole resident
// set at the peak less the set before. A fresh process has no freed memory
// that a load could take again unseen, and the figures count every page
// however it was allocated. With --unpack-only it times instead the codec
// alone on a packed file: the file read, its stream decoded into a buffer
// of the unpacked size (the floor of a packed load), both buffers on huge
// pages as the library's are, so that the floor pays no page faults that
// the load is spared. With --xdb it times the peer's load, ip2region's
// whole xdb read into memory (xdb_load_content_from_file), where the build
// has ip2region (bench/lookup_peers.h).
// bench/compare_reload.sh and bench/compare_open.sh run it in turns.
#include <dlfcn.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "common/huge_pages.h"
#include "common/whole_file.h"
#include "gazetfmt/gazet_format.h"
#include "gazetfmt/packed_block.h"
#include "bench/lookup_peers.h"

namespace {

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A line of /proc/self/status ("VmRSS:", "RssAnon:", "VmHWM:"), in KiB.
long statusKib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string name;
  long kib = -1;
  while (status >> name) {
    if (name == field) {
      status >> kib;
      break;
    }
    status.ignore(1 << 10, '\n');
  }
  return kib;
}

// The processor time of every thread of the process so far, in milliseconds.
double processorMilliseconds() {
  rusage usage;
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Runs `load` and prints its milliseconds, memory and processor time; 1
// when it fails.
template <typename Load>
int timeLoad(Load load) {
  const long before = statusKib("VmRSS:"), anonBefore = statusKib("RssAnon:");
  const double processorBefore = processorMilliseconds();
  const auto start = std::chrono::steady_clock::now();
  const bool loaded = load();
  const double ms = millisecondsSince(start);
  const double processor = processorMilliseconds() - processorBefore;
  if (!loaded) return 1;
  const long anonAfter = statusKib("RssAnon:"), peak = statusKib("VmHWM:");
  std::printf("%.3f %ld %ld %.3f\n", ms, anonAfter - anonBefore, peak - before, processor);
  return 0;
}

int reloadOnce(const char* library, const char* path, bool open) {
  void* so = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (so == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  if (open) {
    using Open = int (*)(const char*, void**);
    auto openDb = reinterpret_cast<Open>(dlsym(so, "gazet_open"));
    void* db = nullptr;
    return openDb == nullptr ? 1 : timeLoad([&] { return openDb(path, &db) == 0; });
  }
  auto reloadFrom = reinterpret_cast<bool (*)(const char*)>(dlsym(so, "ReloadFrom"));
  return reloadFrom == nullptr ? 1 : timeLoad([&] { return reloadFrom(path); });
}

int unpackOnce(const char* path) {
  using namespace gazet;
  const auto start = std::chrono::steady_clock::now();
  HugePageBuffer file;
  size_t fileSize = 0;
  const WholeFileStatus read = readWholeFile(path, [&file, &fileSize](size_t size) {
    file = allocateHugePageBuffer(size + 1);  // never a null room, even for an empty file
    fileSize = size;
    return file.get();
  });
  if (read != WholeFileStatus::kRead) return 1;
  GazetHeader h;
  if (!GazetHeader::decodeFrom(ByteSpan(file.get(), fileSize), &h) || !h.isPacked()) return 1;
  if (h.packedOffset + h.packedLength > fileSize) return 1;
  HugePageBuffer out = allocateHugePageBuffer(h.unpackedLength);
  ByteSpan block(file.get() + h.packedOffset, h.packedLength);
  if (unpackBlock(block, out.get(), h.unpackedLength) != UnpackStatus::kOk) return 1;
  std::printf("%.3f\n", millisecondsSince(start));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--unpack-only") == 0) return unpackOnce(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--xdb") == 0) {
    return timeLoad([&] { return gazet::loadXdbContent(argv[2]); });
  }
  if (argc == 4 && std::strcmp(argv[1], "--open") == 0) return reloadOnce(argv[2], argv[3], true);
  if (argc == 3) return reloadOnce(argv[1], argv[2], false);
  std::fprintf(stderr,
               "usage: reload_host [--open] LIBRARY FILE | reload_host --unpack-only PACKED_FILE | "
               "reload_host --xdb FILE\n");
  return 2;
}
