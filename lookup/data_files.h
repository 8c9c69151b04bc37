// The data files of a run: gazet.dat (IPv4), which every run opens first,
// and gazet6.dat (IPv6). A file named with --data6 is opened at the start
// and must load, as --data's must. Without --data6, gazet6.dat beside the
// IPv4 file is opened at the first need (an IPv6 address to look up,
// --info, an ipdb's IPv6 ranges to verify), so that a run of IPv4
// addresses never reads it, and its failure is no error until then. Once
// both are open they are joined (gazet_combine) into the one handle that
// answers either family.
#pragma once

#include <string>

#include "lookup/library_binding.h"

namespace gazet {

struct DataFiles {
  const LibraryBinding* lib = nullptr;
  gazet_db* db = nullptr;  // the IPv4 data; once the IPv6 data is open, the handle of both
  std::string path;        // the IPv4 file
  std::string path6;       // the IPv6 file: --data6's, or the default beside `path`
  bool named6 = false;     // path6 came from --data6
  bool tried6 = false;     // opening path6 has been tried
  bool loaded6 = false;    // db answers IPv6 addresses
  bool missing6 = false;   // the open failed because path6 does not open for reading
  bool told6 = false;      // the failure has been said on standard error
  std::string failure6;    // why the open failed, in the console's charset
};

// gazet6.dat in the folder of `dataPath` (the current folder for a path
// without one).
std::string defaultData6Path(const std::string& dataPath);

// Opens `path` (which must hold IPv4 data) and, when `named6`, `path6`
// (which must hold IPv6 data). False, after saying why on standard error
// ("未能装载 PATH: reason"), when either fails; nothing is left open then.
bool openDataFiles(const LibraryBinding& lib, const std::string& path, const std::string& path6,
                   bool named6, DataFiles* out);

// True when files->db answers IPv6 addresses, trying to open the default
// file first if that has not been tried. Prints nothing. Joining the files
// replaces files->db: what the old handle gave (answers, info) is not to
// be used after.
bool needIpv6(DataFiles* files);

// Says on standard error, once per run, why the IPv6 data is not there.
void tellIpv6Failure(DataFiles* files);

void closeDataFiles(DataFiles* files);

}  // namespace gazet
