#include <cstdio>

#include "gazetfmt/gazet_format.h"
#include "library/loaded_data.h"

namespace gazet {

void formatDateText(uint32_t buildTime, char out[kDateTextSize]) {
  BuildTime t = unpackBuildTime(buildTime);
  std::snprintf(out, kDateTextSize, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                t.hour, t.minute, t.second);
}

}  // namespace gazet
