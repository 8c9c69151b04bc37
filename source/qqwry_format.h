// The QQwry layout as this tool reads it. All numbers little-endian, all
// offsets absolute file offsets.
//
//   header   u32 firstIndexOffset, u32 lastIndexOffset
//   index    7-byte entries from firstIndexOffset to lastIndexOffset
//            inclusive: u32 start address, u24 record offset
//   record   u32 end address (inclusive), then a location part
//
// Location part, by its first byte:
//   1        u24 offset of another location part, read as below where only
//            2 is a mode (any other byte begins the country text)
//   2        u24 offset of the country text; the area field follows 4 bytes
//            after the mode byte
//   3 to 9   a variant of the format this tool does not read
//   else     the zero-terminated country text itself; the area field
//            follows its terminator
// Area field: 2 and a u24 offset of the area text, or the zero-terminated
// area text itself (a first byte of 1 is text).
//
// Every read is checked: an offset, text or record that leaves the image
// makes the file damaged.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/coding.h"

namespace gazet {

constexpr uint32_t kQqwryIndexEntrySize = 7;
constexpr uint32_t kQqwryMinimumSize = 10;

struct QqwryHeader {
  uint32_t firstIndexOffset = 0;  // file offset of the first index entry
  uint32_t lastIndexOffset = 0;   // file offset of the last index entry
  uint32_t entryCount = 0;        // index entries, both ends included

  uint32_t entryOffset(uint32_t i) const { return firstIndexOffset + kQqwryIndexEntrySize * i; }
};

// False when the file is damaged: shorter than 10 bytes, an index of fewer
// than two entries, an index length that is not a whole number of entries,
// or a last entry that does not lie wholly inside the file.
bool decodeQqwryHeader(ByteSpan image, QqwryHeader* header);

enum class EntryStatus {
  kOk,
  kVariant,  // the record's own location part starts with a byte from 3 to 9
  kDamaged,  // something the entry leads to lies outside the image
};

// An index entry and the head of its record.
struct QqwryEntryHead {
  uint32_t start = 0;           // first address of the range
  uint32_t end = 0;             // last address, inclusive
  uint32_t locationOffset = 0;  // where the texts are read: the record's own
                                // location part, or the target of its mode 1
  bool sharedLocation = false;  // reached through mode 1: other records may
                                // lead to the same offset, and decode alike
};

// The two texts of a location part: views into the image without their
// terminators, and where each begins. A redirected text lies at an offset
// that other records may lead to as well.
struct QqwryTexts {
  std::string_view country;
  std::string_view area;
  uint32_t countryOffset = 0;
  uint32_t areaOffset = 0;
  bool countryRedirected = false;
  bool areaRedirected = false;
};

// Decodes the index entry at `entryOffset` (one of the entries of a header
// that decodeQqwryHeader accepted for this image) and the head of its record.
EntryStatus decodeQqwryEntryHead(ByteSpan image, uint32_t entryOffset, QqwryEntryHead* head);

// Reads the texts of the location part at `locationOffset` (an entry head's).
// Only a first byte of 2 is a mode there. False when a text or a redirect
// leaves the image.
bool decodeQqwryTexts(ByteSpan image, uint32_t locationOffset, QqwryTexts* texts);

// Both steps at once, for callers that want every entry's texts.
struct QqwryEntry {
  uint32_t start = 0;  // first address of the range
  uint32_t end = 0;    // last address, inclusive
  std::string_view country;
  std::string_view area;
};
EntryStatus decodeQqwryEntry(ByteSpan image, uint32_t entryOffset, QqwryEntry* entry);

}  // namespace gazet
