#include "library/date_text.h"

#include "gazetfmt/gazet_format.h"
#include "library/loaded_data.h"

namespace gazet {

// Every field fits its width (the year is at most 2127), so the text always
// fits its buffer.
void formatDateText(uint32_t buildTime, char out[kDateTextSize]) {
  BuildTime t = unpackBuildTime(buildTime);
  formatText(out, kDateTextSize, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
             t.minute, t.second);
}

}  // namespace gazet
