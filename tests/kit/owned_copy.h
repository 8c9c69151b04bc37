// File bytes in the library's own memory, as loadGazetDataFromBytes and
// unpackDataImage take them. Needs gazet_library_core.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/coding.h"
#include "library/owned_bytes.h"

namespace gazet {

// A copy of `bytes`. A test's few bytes that find no memory mean the
// machine is broken, not the code under test: the run stops with a line.
inline OwnedBytes ownedCopy(ByteSpan bytes) {
  OwnedBytes out;
  if (!out.allocate(bytes.size())) {
    std::fprintf(stderr, "test kit: no memory for a copy of %zu bytes\n", bytes.size());
    std::abort();
  }
  if (!bytes.empty()) std::memcpy(out.data.get(), bytes.data(), bytes.size());
  return out;
}

}  // namespace gazet
