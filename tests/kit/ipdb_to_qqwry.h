// The QQwry file that an ipdb file's IPv4 data is: an entry for each run of
// IPv4 leaves with one datum, with the two texts the ipdb reader makes of
// the datum (GBK, before the walk trims and merges). Converting both must
// give the same bytes.
#pragma once

#include <string>

#include "common/coding.h"
#include "tests/kit/qqwry_builder.h"

namespace gazet {

// False, with what is wrong in `error`, when the ipdb file is not sound.
bool qqwryOfIpdb(ByteSpan ipdb, QqwryBuilder* out, std::string* error);

}  // namespace gazet
