// The binding by direct linking: the dynamic loader has found the library
// before main runs (or refused to start the program).
#include "lookup/library_binding.h"

namespace gazet {

bool bindLibrary(LibraryBinding* out) {
  out->open = gazet_open;
  out->close = gazet_close;
  out->lookup = gazet_lookup;
  out->lookupMany = gazet_lookup_many;
  out->getInfo = gazet_get_info;
  out->statusText = gazet_status_text;
  out->statusTextGbk = gazet_status_text_gbk;
  out->version = gazet_version;
  out->families = gazet_families;
  out->lookup6 = gazet_lookup6;
  out->lookup6Many = gazet_lookup6_many;
  out->getInfo6 = gazet_get_info6;
  out->combine = gazet_combine;
  out->getAddressInt = GetAddressInt;
  out->reloadFrom = ReloadFrom;
  return true;
}

}  // namespace gazet
