// Writes the range table as a text listing: the record count, then one line
// per range with a place, CR LF line ends, texts as their bytes. A TAB, CR
// or LF inside a text, which would split its row, is written as \t, \r or
// \n; nothing else is escaped, a backslash included (in GBK byte 0x5C can
// be the second byte of a character), so a text that itself holds a
// backslash before t, r or n reads the same as one escaped.
#pragma once

#include <string>

#include "export/writer_result.h"
#include "source/model.h"

namespace gazet {

WriteOutcome writeTextListing(const Model& model, const std::string& outputPath);

}  // namespace gazet
