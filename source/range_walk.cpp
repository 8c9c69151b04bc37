/*
 * Narrows a view to what lies between its outer spaces without copying, so the result points into
 * the caller's bytes.
 */
#include "source/range_walk.h"

namespace gazet {

std::string_view trimSpaces(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::string_view();
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace gazet
