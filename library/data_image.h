// From the bytes of gazet.dat as stored to the plain image: the checks that
// the file carries (size, checksum, version) and, for a packed file, the
// unpacking of its payload.
#pragma once

#include "library/load_status.h"
#include "library/owned_bytes.h"

namespace gazet {

// Checks `file` and makes the plain image of it: the file itself when it is
// stored plain (packedFlag other than 1), else header bytes 0 to
// packedOffset - 1 followed by the unpacked payload. Consumes `file`.
LoadStatus unpackDataImage(OwnedBytes file, OwnedBytes* image);

}  // namespace gazet
