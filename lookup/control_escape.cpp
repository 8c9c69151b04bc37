/*
 * Copies the runs between control bytes whole and writes an escape for each control byte, in a
 * single pass: "a", the byte 0x1b and "[0m" become a\x1b[0m.
 */
#include "lookup/control_escape.h"

#include <algorithm>

namespace gazet {
namespace {

bool isControl(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

}  // namespace

void appendControlsEscaped(std::string* out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (;;) {
    auto control = std::find_if(bytes.begin(), bytes.end(), isControl);
    out->append(bytes.begin(), control);
    if (control == bytes.end()) return;
    unsigned char u = static_cast<unsigned char>(*control);
    if (u == '\t') *out += "\\t";
    else if (u == '\n') *out += "\\n";
    else if (u == '\r') *out += "\\r";
    else {
      *out += "\\x";
      *out += kHex[u >> 4];
      *out += kHex[u & 15];
    }
    // Drops the run and its control byte; when nothing is left, the next round appends nothing and
    // returns.
    bytes.remove_prefix(size_t(control - bytes.begin()) + 1);
  }
}

}  // namespace gazet
