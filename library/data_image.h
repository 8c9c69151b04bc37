// From the bytes of gazet.dat as stored to the plain image: the checks that
// the file carries (size, checksum, version) and, for a packed file, the
// unpacking of its payload.
#pragma once

#include "gazetfmt/gazet_format.h"
#include "library/load_status.h"
#include "library/owned_bytes.h"

namespace gazet {

// Checks `file` and makes the plain image of it: the file itself when it is
// stored plain (packedFlag other than 1), else header bytes 0 to
// packedOffset - 1 followed by the unpacked payload. Consumes `file`.
LoadStatus unpackDataImage(OwnedBytes file, OwnedBytes* image);

// The two halves of unpackDataImage after the header's decoding, for a
// load that runs the checksum beside the rest: whether the checksum of
// the file as stored is the header's, and the version check and the
// unpacking, which takes a plain file's block as the image and leaves a
// packed file's to the caller (the checksum may still be reading it). A
// checksum that does not hold makes the file damaged whatever the other
// half says.
bool checksumHolds(ByteSpan file, const GazetHeader& header);
LoadStatus unpackUnsealed(OwnedBytes* file, const GazetHeader& header, OwnedBytes* image);

}  // namespace gazet
