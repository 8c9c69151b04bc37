// The date text with the system's wsprintfA. Every field fits its width
// (the year at most 2127), so the text always fits the buffer.
#include <windows.h>

#include "gazetfmt/gazet_format.h"
#include "library/loaded_data.h"

namespace gazet {

void formatDateText(uint32_t buildTime, char out[kDateTextSize]) {
  BuildTime t = unpackBuildTime(buildTime);
  wsprintfA(out, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

}  // namespace gazet
