// What the builder hands to the writer: the record area, encoded in the
// buffer that becomes the file image, and the two indexes.
#pragma once

#include <cstdint>

#include "common/coding.h"
#include "common/huge_page_allocator.h"
#include "gazetfmt/gazet_format.h"

namespace gazet {

// The record area under construction. It is encoded in place behind `base`
// bytes of room (the file header) in the buffer that becomes the file
// image, so no record is copied again; that buffer is whole huge pages, as
// the model's tables are.
struct RecordArea {
  HugePageBytes bytes;
  size_t base = 0;
  uint64_t size() const { return bytes.size() - base; }
};

// The encoded records as the writer takes them. `area.base` is
// kGazetHeaderSize: the header is later filled into that room and the
// indexes appended behind the area, so the buffer becomes the plain image
// without a copy.
struct EncodedGazet {
  RecordArea area;
  HugePageVector<IndexEntry> spanEntries;    // one per span record, in span order
  HugePageVector<IndexEntry> detailEntries;  // one per detail record, in range order
};

// False when the record area is too large for its 24-bit offsets. Such a
// file is never written.
constexpr bool recordAreaFits(uint64_t areaSize) { return areaSize < kMaxRecordAreaSize; }

}  // namespace gazet
