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
#include "source/model6.h"

namespace gazet {

WriteOutcome writeTextListing(const Model& model, const std::string& outputPath);

// The same listing of the IPv6 ranges, each address in the form of RFC
// 5952 (common/address6_text.h); the range of IPv4-mapped addresses has
// no place of its own and is counted, not listed.
WriteOutcome writeTextListing6(const Model6& model, const std::string& outputPath);

}  // namespace gazet
