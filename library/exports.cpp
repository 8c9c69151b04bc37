// The shell of librarudideza.so: the one static state of the library, the
// load on first use, the load-failure line and the exported functions.
// Everything here is plain glue; the work is in the core.
#include <langinfo.h>

#include <cstdio>
#include <string>

#include "common/console.h"
#include "common/executable_folder.h"
#include "library/dotted_text.h"
#include "library/include/rarudideza.h"
#include "library/load_report.h"
#include "library/loaded_data.h"

namespace gazet {
namespace {

// GBK bytes of "未能装载gazet.dat": the country text and the date text while
// nothing is loaded.
constexpr char kNotLoadedText[] = "\xCE\xB4\xC4\xDC\xD7\xB0\xD4\xD8gazet.dat";
constexpr char kEmptyText[] = "";
constexpr char kDataFileName[] = "gazet.dat";

// Everything is constant-initialised and trivially destructible, so hosts may
// call in from their own static constructors and destructors.
struct LibraryState {
  bool loadTried = false;
  LoadedData* data = nullptr;  // set only by a complete, successful load
  char country[kTextBufferSize] = {};
  char area[kTextBufferSize] = {};
  LocationResult answer = {country, area};
  LocationResult notLoaded = {kNotLoadedText, kEmptyText};
};
LibraryState gState;

void release() {
  delete gState.data;
  gState.data = nullptr;
}

// The folder of the host's executable and gazet.dat; false when the
// executable's path is not available.
bool defaultDataPath(std::string* path) {
  if (!executableFolder(path)) return false;
  *path += kDataFileName;
  return true;
}

bool gbkConsole() {
  // The host's current locale; the library never sets one itself.
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && isGbkCodeset(codeset);
}

void report(LoadStatus status, const std::string& path) {
  std::string line = messageLine(loadMessageFor(status, path), gbkConsole()) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// Forgets what is loaded, then loads `path`; a null path loads nothing and
// says nothing.
bool reloadFrom(const char* path) {
  gState.loadTried = true;
  release();
  if (path == nullptr) return false;
  LoadedData* data = new (std::nothrow) LoadedData;
  LoadStatus status = data ? loadGazetData(path, data) : LoadStatus::kNoMemory;
  if (status != LoadStatus::kLoaded) {
    delete data;
    report(status, path);
    return false;
  }
  gState.data = data;
  return true;
}

bool reloadDefault() {
  std::string path;
  if (!defaultDataPath(&path)) {
    gState.loadTried = true;
    release();
    return false;
  }
  return reloadFrom(path.c_str());
}

// The loaded data, after the load of first use; nullptr when not loaded.
const LoadedData* loaded() {
  if (!gState.loadTried) reloadDefault();
  return gState.data;
}

const LocationResult* lookUp(uint32_t address) {
  const LoadedData* data = loaded();
  if (data == nullptr) return &gState.notLoaded;
  lookupInto(data->table, address, gState.country, gState.area);
  return &gState.answer;
}

// The library's unload: release the data.
__attribute__((destructor)) void unloadLibrary() { release(); }

}  // namespace
}  // namespace gazet

extern "C" {

const LocationResult* _GetAddress(const char* dottedAddress) {
  return gazet::lookUp(gazet::addressFromDottedText(dottedAddress));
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

bool Reload(void) { return gazet::reloadDefault(); }

bool ReloadFrom(const char* path) { return gazet::reloadFrom(path); }

}  // extern "C"
