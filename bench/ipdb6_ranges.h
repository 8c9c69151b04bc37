// The IPv6 ranges of an ipdb file as a Model6, for benchmarks and
// measurements: a small walk of the file's trie below ::/0 that leaves out
// ::ffff:0:0/96 (IPv4's part, one range of the empty location), with each
// place's texts made from the first language's fields: the country text
// the non-empty ones of country_name, region_name, city_name and
// district_name joined by "–", the area text isp_domain else owner_domain,
// both converted to GBK ('?' for a character GBK lacks).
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
