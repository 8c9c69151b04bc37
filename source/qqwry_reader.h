// The QQwry walk: a loaded QQwry image into the IPv4 model, one index entry
// at a time, in file order, through the walk that every input shares
// (range_walk.h).
#pragma once

#include <string>
#include <string_view>

#include "common/coding.h"
#include "source/model.h"
#include "source/source_outcome.h"

namespace gazet {

// Walks `bytes` into `model`, which must be empty. kDamaged for a header
// that fails the check, an entry that leads outside the file, or distinct
// texts that add up to more than the pool's 32-bit byte count; kVariant for
// a record of a variant of the format; kOutOfOrder for ranges that do not
// ascend.
SourceOutcome readQqwry(ByteSpan bytes, const std::string& inputPath, std::string_view discardText,
                        Model* model);

}  // namespace gazet
