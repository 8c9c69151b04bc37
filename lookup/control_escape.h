// Control bytes made visible: in a row of the tab-separated output (where a
// TAB, CR or LF in a text would split the row) and in input echoed on
// standard error (where an escape sequence would reach the terminal).
#pragma once

#include <string>
#include <string_view>

namespace gazet {

// Appends `bytes` with each control byte (0x00-0x1F and 0x7F) written as
// \t, \n, \r or \xHH (two lowercase hex digits). Every other byte is kept
// as it is, the backslash included: bytes 0x40-0xFE may be the second byte
// of a GBK character, so the form shows and keeps rows whole but is not
// meant to be read back.
void appendControlsEscaped(std::string* out, std::string_view bytes);

}  // namespace gazet
