// The walk: turns a loaded QQwry image into the model, one index entry at a
// time, in file order. Texts are trimmed and filtered, interned (country,
// area, then the pair), holes between ranges are filled with gap records and
// a range with the same location as the record before it is merged into it.
#pragma once

#include <string>
#include <string_view>

#include "source/model.h"
#include "source/source_image.h"

namespace gazet {

// Without the leading and trailing spaces (byte 0x20 only).
std::string_view trimSpaces(std::string_view text);

// Walks `image` into `model`, which must be empty. `discardText` (compared
// byte for byte, not trimmed; empty for none) turns a country or area text
// equal to it into the empty text. On success prints "共有" N "条有效数据".
// On failure prints why: a damaged file (the path and "文件有损坏"; also a
// file whose distinct texts add up to more than the pool's 32-bit byte
// count), a variant of the format, or ranges out of order. Either way the image's
// bytes are released; its size stays.
bool readSource(SourceImage& image, const std::string& inputPath, std::string_view discardText,
                Model* model);

}  // namespace gazet
