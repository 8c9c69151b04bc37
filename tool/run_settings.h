// The settings of one run, as the command line gives them.
#pragma once

#include <string>

namespace gazet {

struct RunSettings {
  std::string inputPath;     // the database to read (QQwry or ipdb)
  std::string outputPath;    // the file to write
  bool writeGazet = true;    // convert to gazet.dat (the default work)
  bool writeGbwry = false;   // convert to gbwry.dat
  bool writeText = false;    // write the text listing
  bool writeMmdb = false;    // write the MaxMind DB export
  bool useLzma = false;      // pack gazet.dat with LZMA
  bool ipv6 = false;         // -6: gazet6.dat (or, with -t, the listing) of the IPv6 ranges
  bool writeLibrary = false; // write the lookup library next to the tool
  std::string discardText;   // place text the walk turns into the empty text (GBK bytes)
  bool printTiming = true;   // end the run with the timing line
};

}  // namespace gazet
