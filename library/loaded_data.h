// Everything the library keeps of one loaded gazet.dat: the lookup table,
// the record count and the date text.
#pragma once

#include <cstdint>

#include "library/load_status.h"
#include "library/lookup_table.h"
#include "library/owned_bytes.h"

namespace gazet {

// "YYYY-MM-DD hh:mm:ss" and its terminator.
constexpr size_t kDateTextSize = 32;

struct LoadedData {
  LookupTable table;
  uint32_t recordCount = 0;  // the header's recordCount
  bool packed = false;       // the file held its payload LZMA-packed
  char dateText[kDateTextSize] = {};
};

// The build time as "%04d-%02d-%02d %02d:%02d:%02d": the year field + 2000,
// the second field doubled, the others as stored.
void formatDateText(uint32_t buildTime, char out[kDateTextSize]);

// Reads, checks, unpacks and validates the file at `path` and builds its
// lookup table into `out`. Anything but kLoaded leaves `out` unspecified;
// no memory is kept from a failed attempt. With `threads` above 1 the load
// may start up to that many threads (worker_thread.h) and has joined them
// when it returns: the checksum runs beside the unpacking or the build,
// and the build cuts the address space into parts on threads of their
// own (a small file takes fewer). The outcome is the same.
LoadStatus loadGazetData(const char* path, LoadedData* out, unsigned threads = 1);

// The same from the bytes of a file (consumed).
LoadStatus loadGazetDataFromBytes(OwnedBytes file, LoadedData* out, unsigned threads = 1);

}  // namespace gazet
