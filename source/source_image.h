// The input file whole in memory: mapped, or read with one read where it
// cannot be mapped. The walk releases the bytes when it is done; `size`
// stays for the writers' reports.
#pragma once

#include <cstdint>
#include <string>

#include "common/coding.h"
#include "common/huge_pages.h"
#include "common/whole_file_mapping.h"
#include "source/source_outcome.h"

namespace gazet {

struct SourceImage {
  uint32_t size = 0;               // bytes in the input file
  MappedFile mapped;               // the whole file mapped; null once released
  HugePageBuffer data;             // or read; null once released

  ByteSpan bytes() const {
    if (mapped) return ByteSpan(mapped.get(), size);
    return data ? ByteSpan(data.get(), size) : ByteSpan();
  }
};

// Maps or reads the file at `inputPath` into `image`. kCannotOpen when the
// file cannot be opened or read; kDamaged when it is larger than a 32-bit
// size can count or shorter than it was when its size was taken; kNoMemory
// when there is no room for its bytes.
SourceOutcome loadSource(const std::string& inputPath, SourceImage* image);

// An image of a copy of `bytes`, as loadSource would have read them from a
// file (for callers that hold the bytes already).
SourceImage sourceImageOf(ByteSpan bytes);

// Frees the bytes; `size` keeps its value.
void releaseSourceImage(SourceImage* image);

}  // namespace gazet
