// What loading gazet.dat came to. The core returns one of these; the shell
// turns it into the line the user sees.
#pragma once

namespace gazet {

enum class LoadStatus {
  kLoaded,
  kCannotOpen,     // the file does not open for reading
  kNoMemory,       // no memory for the file, the unpacked image, the decoder's work area
                   // or the lookup table
  kCannotRead,     // the read failed or delivered fewer bytes than the file holds
  kDamaged,        // too short, checksum mismatch, or an image that does not hold together
  kBadVersion,     // version other than 3
  kBadProperties,  // LZMA properties the decoder cannot use (first byte 225 or more)
  kUnpackFailed,   // the LZMA stream is corrupt or ends before the unpacked length
};

const char* loadStatusName(LoadStatus status);

}  // namespace gazet
