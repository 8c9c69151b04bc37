// The handle of the gazet_* functions: one loaded gazet.dat, built whole by
// gazet_open and never changed afterwards, so that any number of threads may
// read it at once. The classic exports keep their one LoadedData the same way.
#pragma once

#include "library/include/rarudideza.h"
#include "library/loaded_data.h"

struct gazet_db {
  gazet::LoadedData data;
};

namespace gazet {

// The status code a host sees for a load status.
int statusCodeOf(LoadStatus status);

}  // namespace gazet
