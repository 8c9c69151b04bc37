/*
 * Maps each load outcome to a short English name, a string literal that callers never free.
 */
#include "library/load_status.h"

namespace gazet {

const char* loadStatusName(LoadStatus status) {
  switch (status) {
    case LoadStatus::kLoaded: return "loaded";
    case LoadStatus::kCannotOpen: return "cannot open";
    case LoadStatus::kNoMemory: return "no memory";
    case LoadStatus::kCannotRead: return "cannot read";
    case LoadStatus::kDamaged: return "damaged";
    case LoadStatus::kBadVersion: return "bad version";
    case LoadStatus::kBadProperties: return "bad LZMA properties";
    case LoadStatus::kUnpackFailed: return "unpack failed";
  }
  // Reached only by a value outside the enumerators; without a default case, compilers can warn
  // when a new status is missing above.
  return "?";
}

}  // namespace gazet
