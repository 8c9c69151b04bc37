// Builds ipdb files in memory for tests, from a table of prefixes and the
// fields of each prefix's datum. Layout as real writers make it: the
// 4-byte header length, the JSON header, the trie in depth-first order
// from node 0 (the IPv4 addresses below ::ffff:0:0/96, 80 zero bits and
// then 16 one bits), then the data: first a node that leads to itself
// (where the no-data child points), then each distinct datum once.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/address6.h"

namespace gazet {

class IpdbBuilder {
 public:
  // A datum's parts in order (joined by tabs): for the default header, the
  // eight fields country_name, region_name, city_name, district_name,
  // owner_domain, isp_domain, country_code, continent_code.
  using Parts = std::vector<std::string>;
  static Parts place(std::string country, std::string region = "", std::string city = "",
                     std::string district = "", std::string owner = "", std::string isp = "",
                     std::string code = "", std::string continent = "");

  // A prefix and its datum. Prefixes must not overlap.
  IpdbBuilder& add4(uint32_t address, unsigned prefixLength, const Parts& datum);
  IpdbBuilder& add6(Address6 address, unsigned prefixLength, const Parts& datum);
  // Every address of [first, last] as the fewest IPv4 prefixes, one datum.
  IpdbBuilder& addRange4(uint32_t first, uint32_t last, const Parts& datum);

  // Header values other than the defaults.
  IpdbBuilder& fields(std::vector<std::string> names);
  IpdbBuilder& languages(std::vector<std::pair<std::string, uint32_t>> offsets);
  IpdbBuilder& ipVersion(uint32_t version);
  IpdbBuilder& writeV4Node(bool write);

  std::vector<uint8_t> build() const;

 private:
  struct Prefix {
    Address6 address;
    unsigned length;
    Parts datum;
  };
  std::vector<Prefix> prefixes_;
  std::vector<std::string> fields_;
  std::vector<std::pair<std::string, uint32_t>> languages_ = {{"CN", 0}};
  uint32_t ipVersion_ = 3;
  bool writeV4Node_ = true;
};

// Where the parts of a built (or any well-begun) ipdb file lie.
struct IpdbLayout {
  std::string header;       // the JSON text
  uint32_t trieOffset = 0;  // file offset of node 0
  uint32_t nodeCount = 0;   // from the header's node_count
  uint32_t dataOffset = 0;  // file offset of the data
};
IpdbLayout ipdbLayoutOf(const std::vector<uint8_t>& file);

// The file with its header text replaced (and its length prefix with it).
std::vector<uint8_t> withIpdbHeader(const std::vector<uint8_t>& file, std::string_view header);

}  // namespace gazet
