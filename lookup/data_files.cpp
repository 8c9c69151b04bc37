/*
 * Opens the IPv4 handle first and, at the start or on first need, opens the IPv6 file and combines
 * the two into a handle that takes the IPv4 one's place in DataFiles. There tried6 keeps needIpv6
 * from repeating the attempt, and failure6 and missing6 hold its outcome for later callers. A
 * default IPv6 file that fails stays unmentioned until tellIpv6Failure, which has a reason to
 * print only after needIpv6 has run.
 */
#include "lookup/data_files.h"

#include "common/console.h"
#include "lookup/data_folder.h"
#include "lookup/error_line.h"

namespace gazet {
namespace {

std::string statusReason(const LibraryBinding& lib, int status) {
  return consoleCharset() == ConsoleCharset::kGbk ? lib.statusTextGbk(status) : lib.statusText(status);
}

// Opens `path` as a handle holding data of `family`; on failure *db stays
// null and *reason says why (*missing: the file did not open for reading).
void openFamily(const LibraryBinding& lib, const std::string& path, unsigned family, gazet_db** db,
                std::string* reason, bool* missing) {
  gazet_db* opened = nullptr;
  int status = lib.open(path.c_str(), &opened);
  *missing = status == GAZET_CANNOT_OPEN;
  if (status != GAZET_OK) {
    *reason = statusReason(lib, status);
    return;
  }
  // A file that loads but lacks the family leaves *missing false, so callers can tell a wrong file
  // from an absent one.
  if ((lib.families(opened) & family) == 0) {
    lib.close(opened);
    *reason = consoleText(family == GAZET_FAMILY_IPV4 ? "其中没有IPv4数据" : "其中没有IPv6数据");
    return;
  }
  *db = opened;
}

std::string failureLine(const std::string& path, const std::string& reason) {
  return consoleText("未能装载 ") + path + ": " + reason;
}

// Opens files->path6 and joins it to the IPv4 handle.
void openIpv6(DataFiles* files) {
  // Set before the attempt, so that a failure is not tried again for every later IPv6 address.
  files->tried6 = true;
  gazet_db* db6 = nullptr;
  openFamily(*files->lib, files->path6, GAZET_FAMILY_IPV6, &db6, &files->failure6, &files->missing6);
  if (db6 == nullptr) return;
  gazet_db* both = nullptr;
  int status = files->lib->combine(files->db, db6, &both);
  if (status != GAZET_OK) {
    // The IPv4 handle stays in files->db, so with a default IPv6 file IPv4 lookups can go on.
    files->lib->close(db6);
    files->failure6 = statusReason(*files->lib, status);
    return;
  }
  files->db = both;
  files->loaded6 = true;
}

}  // namespace

// "/srv/gazet.dat" gives "/srv/gazet6.dat", and "gazet.dat" gives "gazet6.dat".
std::string defaultData6Path(const std::string& dataPath) {
  return dataPath.substr(0, folderLength(dataPath)) + "gazet6.dat";
}

bool openDataFiles(const LibraryBinding& lib, const std::string& path, const std::string& path6,
                   bool named6, DataFiles* out) {
  *out = DataFiles{};
  out->lib = &lib;
  out->path = path;
  out->path6 = path6;
  out->named6 = named6;
  std::string reason;
  bool missing = false;
  openFamily(lib, path, GAZET_FAMILY_IPV4, &out->db, &reason, &missing);
  if (out->db == nullptr) {
    printError(failureLine(path, reason));
    return false;
  }
  if (!named6) return true;
  openIpv6(out);
  if (out->loaded6) return true;
  printError(failureLine(path6, out->failure6));
  // Closes the IPv4 handle, the one still held here.
  closeDataFiles(out);
  return false;
}

bool needIpv6(DataFiles* files) {
  if (!files->tried6) openIpv6(files);
  return files->loaded6;
}

void tellIpv6Failure(DataFiles* files) {
  if (files->told6 || files->loaded6) return;
  files->told6 = true;
  printError(failureLine(files->path6, files->failure6));
}

// Clearing db makes a second call do nothing.
void closeDataFiles(DataFiles* files) {
  if (files->db != nullptr) files->lib->close(files->db);
  files->db = nullptr;
  files->loaded6 = false;
}

}  // namespace gazet
