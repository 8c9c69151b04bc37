// The IPv6 ranges of an ipdb file as a Model6, for benchmarks and
// measurements: read by the tool's own ipdb reader (source_reader.h), so
// that the benchmarks measure exactly the ranges and texts `gazet -6`
// writes; and the file's IPv6 share, counted by a walk of its trie.
#pragma once

#include <cstdint>
#include <string>

#include "source/model6.h"

namespace gazet {

struct Ipdb6Share {
  uint64_t trieBytes = 0;  // 8 bytes for every trie node below ::/0 outside IPv4's part
  uint64_t dataBytes = 0;  // the data records the IPv6 ranges name, with their 2-byte lengths
};

// False, with a reason in *error, when the file does not read as an ipdb.
bool readIpdb6Ranges(const std::string& path, Model6* model, Ipdb6Share* share, std::string* error);

// Writes the MaxMind DB of the model's ranges alone (database type "gazet",
// the two texts of each range; no IPv4 range has a record), to measure
// gazet6.dat against. Its size in bytes, 0 when it was not written.
uint64_t writeMmdbOf6(const Model6& model, const std::string& path);

}  // namespace gazet
