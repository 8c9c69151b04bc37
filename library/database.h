// The handle of the gazet_* functions: one loaded gazet.dat, built whole by
// gazet_open and never changed afterwards, so that any number of threads may
// read it at once. The classic exports keep their one LoadedData the same way.
#pragma once

#include "library/include/rarudideza.h"
#include "library/loaded_data.h"
#include "library/loaded_data6.h"

struct gazet_db {
  gazet::LoadedData data;
  gazet::LoadedData6 data6;
  unsigned families = 0;  // GAZET_FAMILY_IPV4, GAZET_FAMILY_IPV6
};

namespace gazet {

// The status code a host sees for a load status.
int statusCodeOf(LoadStatus status);

// Fills a gazet_info of either family's data from its parts.
inline void fillInfo(uint32_t recordCount, const char* built, bool packed, const char* editionCountry,
                     size_t editionCountryLength, const char* editionArea, size_t editionAreaLength,
                     gazet_info* info) {
  info->record_count = recordCount;
  info->built = built;
  info->packed = packed ? 1 : 0;
  info->edition_country = editionCountry;
  info->edition_country_length = editionCountryLength;
  info->edition_area = editionArea;
  info->edition_area_length = editionAreaLength;
}

// Loads the bytes of either file (consumed) into `db`: gazet6.dat, which
// its family byte and mark tell apart, or else gazet.dat with up to
// `threads` threads; sets db->families.
LoadStatus loadEitherData(OwnedBytes file, gazet_db* db, unsigned threads);

}  // namespace gazet
