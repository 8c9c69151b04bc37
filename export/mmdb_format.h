// The bytes of a MaxMind DB file (format 2.0), as the export writes them:
//
//   search tree    node_count nodes of two records each, node 0 the root
//   separator      16 zero bytes
//   data section   the fields that the tree's data records point at
//   metadata       the marker "\xAB\xCD\xEFMaxMind.com", then one map field
//
// Every multi-byte number is big-endian. A field is a control byte (the
// type in the top three bits, 0 for an extended type whose number minus 7
// follows in the next byte; a size in the low five bits, 29 to 31 saying
// that one to three more bytes of size follow), then its payload. The size
// counts bytes for strings and numbers, pairs for maps, items for arrays.
// Pointers (type 1) carry an offset into the data section instead of a
// size: 001SSVVV, then S + 1 bytes; sizes 1 and 2 add a bias to the value.
//
// A tree record below node_count is a node, node_count itself means "no
// data", and node_count + 16 + offset points at the data section field at
// that offset. Nodes are 24, 28 or 32 bits a record; the 28-bit form keeps
// the top four bits of both records in the node's middle byte, the left
// record's in its high half.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/coding.h"

namespace gazet {

enum class MmdbType : uint8_t {
  kPointer = 1,
  kString = 2,  // UTF-8
  kUint16 = 5,
  kUint32 = 6,
  kMap = 7,
  kUint64 = 9,
  kArray = 11,
};

inline constexpr std::string_view kMmdbMetadataMarker{"\xAB\xCD\xEF" "MaxMind.com", 14};
inline constexpr size_t kMmdbSeparatorSize = 16;
// The largest size a control byte and its three extra bytes can say.
inline constexpr uint32_t kMmdbMaxFieldSize = 65821 + 0xFFFFFF;
// Pointers reach offsets below 2^32.
inline constexpr uint64_t kMmdbMaxDataSize = uint64_t(1) << 32;

// Bytes that the control byte (and the extended type and size bytes) of a
// field of `type` and `size` takes. REQUIRES: size <= kMmdbMaxFieldSize.
size_t mmdbControlSize(MmdbType type, uint32_t size);
void appendMmdbControl(Bytes& out, MmdbType type, uint32_t size);

// A string field; REQUIRES: utf8.size() <= kMmdbMaxFieldSize.
size_t mmdbStringSize(size_t length);
void appendMmdbString(Bytes& out, std::string_view utf8);
// An unsigned number in the fewest bytes (0 takes none).
void appendMmdbUint(Bytes& out, MmdbType type, uint64_t value);

// A pointer to the field at `offset` in the data section.
// REQUIRES: offset < kMmdbMaxDataSize.
size_t mmdbPointerSize(uint64_t offset);
void appendMmdbPointer(Bytes& out, uint64_t offset);

// Search tree records.
inline constexpr uint32_t kMmdbRecordSizes[] = {24, 28, 32};
// The smallest record size whose records hold `largestRecord`; 0 when none.
uint32_t mmdbRecordSizeFor(uint64_t largestRecord);
inline constexpr size_t mmdbNodeBytes(uint32_t recordSize) { return recordSize / 4; }
enum class MmdbSide { kLeft, kRight };
// Writes one record of the node at `node`, keeping the other.
// REQUIRES: value fits the record size.
void putMmdbRecord(uint8_t* node, uint32_t recordSize, MmdbSide side, uint32_t value);

}  // namespace gazet
