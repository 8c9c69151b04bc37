// The input file, read whole into memory with one read. The walk releases
// the bytes when it is done; `size` stays for the writers' reports.
#pragma once

#include <cstdint>
#include <string>

#include "common/coding.h"
#include "common/huge_pages.h"
#include "source/source_outcome.h"

namespace gazet {

struct SourceImage {
  uint32_t size = 0;               // bytes in the input file
  HugePageBuffer data;             // the whole file; null once released

  ByteSpan bytes() const { return data ? ByteSpan(data.get(), size) : ByteSpan(); }
};

// Reads the file at `inputPath` into `image`. kCannotOpen when the file
// cannot be opened or read; kDamaged when it is larger than a 32-bit size
// can count or shorter than it was when its size was taken; kNoMemory when
// there is no room for its bytes.
SourceOutcome loadSource(const std::string& inputPath, SourceImage* image);

// An image of a copy of `bytes`, as loadSource would have read them from a
// file (for callers that hold the bytes already).
SourceImage sourceImageOf(ByteSpan bytes);

// Frees the bytes; `size` keeps its value.
void releaseSourceImage(SourceImage* image);

}  // namespace gazet
