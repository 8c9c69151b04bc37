// Reading an input into the model: the format is recognised by the file's
// content (QQwry or ipdb), and each format's reader feeds the same walk
// (range_walk.h), so that the model depends on the ranges and texts alone.
#pragma once

#include <string>
#include <string_view>

#include "common/coding.h"
#include "source/model.h"
#include "source/model6.h"
#include "source/place_details.h"
#include "source/range_walk.h"  // trimSpaces, for callers that compare with the walk's texts
#include "source/source_image.h"
#include "source/source_outcome.h"

namespace gazet {

// What a run wants from its input beyond the IPv4 model. A plain gazet.dat
// conversion asks for nothing more, and an ipdb reader then does no IPv6
// or detail work.
struct SourceRequest {
  // A country or area text equal to it, after trimming, becomes the empty
  // text (compared byte for byte, itself not trimmed; empty for none).
  std::string_view discardText;
  Model6* model6 = nullptr;         // ipdb: the IPv6 ranges (must be empty); QQwry has none
  PlaceDetails* details = nullptr;  // ipdb: every place's fields (must be empty); QQwry has none
};

// ipdb when the file begins with a header length and a JSON object and is
// no QQwry file; QQwry otherwise (and so for any file too short for both).
SourceFormat sourceFormatOf(ByteSpan bytes);

// Walks `image` into `model`, which must be empty. Either way the image's
// bytes are released; its size stays. The outcome names the format and, on
// success, the walk's counts.
SourceOutcome readSource(SourceImage& image, const std::string& inputPath,
                         const SourceRequest& request, Model* model);

}  // namespace gazet
