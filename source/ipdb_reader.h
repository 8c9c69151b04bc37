// The ipdb walk: the trie's leaves into the IPv4 model and, on request, the
// IPv6 model and the places' details, through the walk that every input
// shares (range_walk.h). An IPv4 range is a run of neighbouring leaves with
// the same datum in the subtree of ::ffff:0:0/96; an IPv6 range is such a
// run in the rest of the trie. Each distinct datum is read once per model,
// and the texts of each distinct place converted to GBK once per model.
#pragma once

#include <string>

#include "common/coding.h"
#include "source/model.h"
#include "source/source_outcome.h"
#include "source/source_reader.h"

namespace gazet {

// kDamaged (detail: the check that failed), kNoCountryField, kNoIpv4 (an
// IPv6-only file, or no IPv4 datum at all) or kOutOfOrder (never for a
// tree, which the walk checks; kept for the walk's own check).
SourceOutcome readIpdb(ByteSpan file, const std::string& inputPath, const SourceRequest& request,
                       Model* model);

}  // namespace gazet
