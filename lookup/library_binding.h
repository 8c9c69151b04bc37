// gazet-lookup reaches librarudideza through this one table of the
// library's functions and nothing else, so that each platform fills it in
// its own way (direct linking here; loading the DLL and asking it for each
// name on Windows) and the rest of the program stays the same.
#pragma once

#include "library/include/rarudideza.h"

namespace gazet {

struct LibraryBinding {
  // The handle functions.
  decltype(&gazet_open) open = nullptr;
  decltype(&gazet_close) close = nullptr;
  decltype(&gazet_lookup) lookup = nullptr;
  decltype(&gazet_lookup_many) lookupMany = nullptr;
  decltype(&gazet_get_info) getInfo = nullptr;
  decltype(&gazet_status_text) statusText = nullptr;
  decltype(&gazet_status_text_gbk) statusTextGbk = nullptr;
  decltype(&gazet_version) version = nullptr;
  // IPv6, and the handle that joins both families.
  decltype(&gazet_families) families = nullptr;
  decltype(&gazet_lookup6) lookup6 = nullptr;
  decltype(&gazet_lookup6_many) lookup6Many = nullptr;
  decltype(&gazet_get_info6) getInfo6 = nullptr;
  decltype(&gazet_combine) combine = nullptr;
  // The classic exports, which --verify checks as well.
  decltype(&GetAddressInt) getAddressInt = nullptr;
  decltype(&ReloadFrom) reloadFrom = nullptr;
};

// Fills `out`; false, after printing why on standard error, when the
// library or one of its functions cannot be had.
bool bindLibrary(LibraryBinding* out);

}  // namespace gazet
