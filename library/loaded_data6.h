// Everything the library keeps of one loaded gazet6.dat: the lookup table,
// the record count, the date text.
#pragma once

#include <cstdint>

#include "library/load_status.h"
#include "library/loaded_data.h"
#include "library/owned_bytes.h"
#include "library/table6.h"

namespace gazet {

struct LoadedData6 {
  Table6 table;
  uint32_t recordCount = 0;  // the header's recordCount
  bool packed = false;       // the file held its payload LZMA-packed
  char dateText[kDateTextSize] = {};
};

// Checks (size, seal, mark, version, packed fields), unpacks and validates
// the bytes of a gazet6.dat file (consumed) and builds its lookup table into
// `out`. Anything but kLoaded leaves `out` unspecified and keeps no memory.
// With `threads` above 1 the seal is computed on a thread of its own beside
// the rest (never more than that one); the outcome is the same.
LoadStatus loadGazet6DataFromBytes(OwnedBytes file, LoadedData6* out, unsigned threads = 1);

}  // namespace gazet
