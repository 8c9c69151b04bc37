// The exports of the lookup library and its one static state. Everything
// here is plain glue, the same on every system: the work is in the core,
// the platform's part in library_shell_<system>.cpp.
#include <cstring>

#include "common/compiler.h"
#include "common/executable_folder_system.h"
#include "library/dotted_lenient_parse.h"
#include "library/heap.h"
#include "library/include/rarudideza.h"
#include "library/library_shell.h"
#include "library/loaded_data.h"
#include "library/worker_thread.h"

namespace gazet {
namespace {

// GBK bytes of "未能装载gazet.dat": the country text and the date text while
// nothing is loaded.
constexpr char kNotLoadedText[] = "\xCE\xB4\xC4\xDC\xD7\xB0\xD4\xD8gazet.dat";
constexpr char kEmptyText[] = "";
constexpr char kDataFileName[] = "gazet.dat";

// Everything is constant-initialised and trivially destructible, so hosts may
// call in from their own static constructors and destructors. The texts of
// the answer are zero bytes until the first lookup: they take no room in
// the file.
char gCountry[kTextBufferSize];
char gArea[kTextBufferSize];
struct LibraryState {
  bool loadTried = false;
  LoadedData* data = nullptr;  // set only by a complete, successful load
  LocationResult answer = {gCountry, gArea};
  LocationResult notLoaded = {kNotLoadedText, kEmptyText};
};
LibraryState gState;

// Forgets what is loaded, then loads `path` on up to `threads` threads; a
// null path loads nothing and says nothing.
bool reloadFrom(const char* path, unsigned threads) {
  gState.loadTried = true;
  releaseLibraryData();
  if (path == nullptr) return false;
  LoadedData* data = createOnHeap<LoadedData>();
  LoadStatus status = data ? loadGazetData(path, data, threads) : LoadStatus::kNoMemory;
  if (status != LoadStatus::kLoaded) {
    destroyOnHeap(data);
    reportLoadFailure(status, path);
    return false;
  }
  gState.data = data;
  return true;
}

// The loaded data, after the load of first use; nullptr when not loaded.
const LoadedData* loaded() {
  // Tested here first: every query passes by, and the shell's call is
  // needed only until a load was tried.
  if (!gState.loadTried) loadOnFirstUse();
  return gState.data;
}

// The lookup while nothing is loaded: the load of first use, then the
// lookup or the text of no data. Out of line, so that every lookup after it
// runs the few instructions below and nothing else: random lookups wait for
// memory, and the fewer instructions each takes, the more of them the
// processor keeps in flight at once.
GAZET_NOINLINE const LocationResult* lookUpUnloaded(uint32_t address) {
  const LoadedData* data = loaded();
  if (data == nullptr) return &gState.notLoaded;
  data->table.copyTexts(address, gCountry, gArea);
  return &gState.answer;
}

const LocationResult* lookUp(uint32_t address) {
  // Set only by a complete load, and only after the load of first use was
  // tried: a loaded table answers at once.
  const LoadedData* data = gState.data;
  if (data == nullptr) return lookUpUnloaded(address);
  data->table.copyTexts(address, gCountry, gArea);
  return &gState.answer;
}

// gazet.dat in the folder of the host's executable.
bool reloadDefaultOn(unsigned threads) {
  for (size_t room = kExecutablePathRoomFirst; room <= kExecutablePathRoomMost; room *= 2) {
    OwnedBytes block;
    if (!block.allocate(room + sizeof kDataFileName)) {
      gState.loadTried = true;
      releaseLibraryData();
      reportLoadFailure(LoadStatus::kNoMemory, kDataFileName);
      return false;
    }
    char* path = reinterpret_cast<char*>(block.data.get());
    const size_t length = executablePathInto(path, room);
    if (length == 0) break;
    if (length == room) continue;  // cut short: more room
    std::memcpy(path + folderPartLength(path, length), kDataFileName, sizeof kDataFileName);
    return reloadFrom(path, threads);
  }
  return reloadFrom(nullptr, 1);  // forgets, says nothing
}

}  // namespace

void releaseLibraryData() {
  destroyOnHeap(gState.data);
  gState.data = nullptr;
}

bool libraryLoadTried() { return gState.loadTried; }

// The shell's load, of process attach or of first use: on the caller's
// thread alone (a DLL's process attach must not wait for threads).
bool reloadDefault() { return reloadDefaultOn(1); }

}  // namespace gazet

extern "C" {

const LocationResult* _GetAddress(const char* dottedAddress) {
  return gazet::lookUp(gazet::parseDottedLenient(dottedAddress));
}

const LocationResult* GetAddressInt(uint32_t address) { return gazet::lookUp(address); }

uint32_t IPCount(void) {
  const gazet::LoadedData* data = gazet::loaded();
  return data ? data->recordCount : 0;
}

const char* DateTime(void) {
  const gazet::LoadedData* data = gazet::loaded();
  return data ? data->dateText : gazet::kNotLoadedText;
}

bool Reload(void) { return gazet::reloadDefaultOn(gazet::threadsForOpen()); }

bool ReloadFrom(const char* path) { return gazet::reloadFrom(path, gazet::threadsForOpen()); }

}  // extern "C"
