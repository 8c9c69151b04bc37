// The ipdb layout as this tool reads it. Numbers are big-endian.
//
//   u32       header length L
//   L bytes   the header, a JSON object (ipdb_json.h):
//               node_count  the nodes of the trie
//               total_size  the bytes of the trie and the data: the rest of the file
//               fields      the names of a place's fields, in order
//               languages   language name -> offset of its first field in a datum
//               ip_version  bit 0: IPv4 data, bit 1: IPv6 data
//               build       when the file was made (seconds since 1970)
//               v4node      optional: the node that ::ffff:0:0/96 leads to
//   trie      node_count nodes of 8 bytes: u32 child for bit 0, u32 child for bit 1
//   data      the rest: per datum a u16 length and that many bytes of UTF-8,
//             the fields of every language separated by tabs
//
// A child below node_count is a node; node_count itself is no data (a
// writer puts a node there that leads to itself, for readers that follow
// it); a child above it is a leaf, whose datum lies at child - node_count
// from the start of the data. The trie is walked from node 0, the first bit
// of an address first; IPv4 addresses are the 32 bits below ::ffff:0:0/96,
// 80 zero bits and then 16 one bits.
//
// Every read is checked: a datum, length or field outside the file, or a
// trie that is no tree of at most 128 levels, makes the file damaged.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "common/coding.h"
#include "source/place_details.h"
#include "source/source_outcome.h"

namespace gazet {

constexpr uint32_t kIpdbLengthSize = 4;  // the header length before the header
constexpr uint32_t kIpdbNodeSize = 8;
constexpr unsigned kIpdbAddressBits = 128;
constexpr unsigned kIpdbIpv4Depth = 96;  // where the IPv4 subtree begins
constexpr uint32_t kIpdbIpv4Data = 1;    // ip_version bits
constexpr uint32_t kIpdbIpv6Data = 2;
constexpr int32_t kAbsentField = -1;

struct IpdbHeader {
  uint32_t nodeCount = 0;
  uint32_t trieOffset = 0;  // file offset of node 0
  uint32_t dataOffset = 0;  // file offset of the data
  uint32_t dataSize = 0;    // bytes from dataOffset to the end of the file
  uint32_t ipVersion = 0;
  uint64_t build = 0;
  bool hasV4Node = false;
  uint32_t v4Node = 0;
  uint32_t fieldCount = 0;      // fields a language has
  uint32_t languageOffset = 0;  // the read language's first field: CN, else the lowest offset
  // Where each field of a place is among `fields`, kAbsentField when absent.
  std::array<int32_t, kPlaceFieldCount> fieldIndex{};
  // The parts of a datum (its texts between tabs) that are a place's
  // fields, in ascending order of part, then kNoPart.
  struct PlacePart {
    uint32_t part;
    PlaceField field;
  };
  static constexpr uint32_t kNoPart = UINT32_MAX;
  std::array<PlacePart, kPlaceFieldCount + 1> placeParts{};
};

// kRead, kDamaged (with the check that failed in `detail`) or, for a sound
// header without a country_name field, kNoCountryField.
SourceStatus decodeIpdbHeader(ByteSpan file, IpdbHeader* header, const char** detail);

// The child of `node` (below nodeCount, of a header decodeIpdbHeader accepted
// for this file) for `bit`.
inline uint32_t ipdbChild(ByteSpan file, const IpdbHeader& h, uint32_t node, unsigned bit) {
  return getBigU32(file.data() + h.trieOffset + uint64_t(node) * kIpdbNodeSize + bit * 4);
}

// The child that ::ffff:0:0/96 leads to: the root node of the IPv4
// subtree, or the leaf or no-data value whose prefix holds all of it.
uint32_t ipdbIpv4Root(ByteSpan file, const IpdbHeader& h);

// The read language's fields of the datum of leaf `child` (above
// nodeCount), by PlaceField: views into the file, an absent field empty.
// nullptr when the datum lies inside the file, is UTF-8 without a zero byte
// and holds the fields the header names; else the check it failed.
using IpdbFields = std::array<std::string_view, kPlaceFieldCount>;
const char* readIpdbFields(ByteSpan file, const IpdbHeader& h, uint32_t child, IpdbFields* fields);

}  // namespace gazet
