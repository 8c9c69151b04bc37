/*
 * Collects prefixes with their datums and turns them into ipdb bytes. The add calls check only
 * prefix lengths and append to a list; build() then makes a binary trie over 128-bit addresses,
 * numbers its nodes and writes header, trie and data. IPv4 prefixes go into the same trie, 96 bits
 * down. Two helpers take a finished file apart by its header and swap that header for another
 * text.
 */
#include "tests/kit/ipdb_builder.h"

#include <cstdio>
#include <cstdlib>

#include "common/coding.h"

namespace gazet {
namespace {

constexpr unsigned kMappedDepth = 96;

// A child while the trie is built: nothing, a node, or a datum.
struct Child {
  // `index` points into the node list for kNode and into the list of distinct texts for kDatum.
  // Indices stay valid when those vectors grow, which pointers would not.
  enum class Kind { kNone, kNode, kDatum } kind = Kind::kNone;
  uint32_t index = 0;
};
struct Node {
  Child child[2];
};

// A wrong table is a mistake in the test itself, so it stops the whole process instead of
// returning an error.
[[noreturn]] void misuse(const char* what) {
  std::fprintf(stderr, "IpdbBuilder: %s\n", what);
  std::abort();
}

// Depth 0 is the top bit of `high` and depth 64 the top bit of `low`; depth must stay below 128,
// or the shift count goes out of range.
unsigned bitAt(Address6 a, unsigned depth) {
  return depth < 64 ? unsigned(a.high >> (63 - depth)) & 1u : unsigned(a.low >> (127 - depth)) & 1u;
}

std::string joined(const IpdbBuilder::Parts& parts) {
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text.push_back('\t');
    text += parts[i];
  }
  return text;
}

// Escapes nothing, so the text must already be valid inside a JSON string.
std::string quoted(const std::string& s) { return "\"" + s + "\""; }

void appendBig32(std::vector<uint8_t>& out, uint32_t v) {
  out.resize(out.size() + 4);
  putBigU32(out.data() + out.size() - 4, v);
}

}  // namespace

IpdbBuilder::Parts IpdbBuilder::place(std::string country, std::string region, std::string city,
                                      std::string district, std::string owner, std::string isp,
                                      std::string code, std::string continent) {
  return {country, region, city, district, owner, isp, code, continent};
}

IpdbBuilder& IpdbBuilder::add4(uint32_t address, unsigned prefixLength, const Parts& datum) {
  if (prefixLength > 32) misuse("an IPv4 prefix longer than 32 bits");
  // The stored length counts from the top of the 128-bit address: a /24 is kept as 120.
  prefixes_.push_back({mappedAddress(address), kMappedDepth + prefixLength, datum});
  return *this;
}

IpdbBuilder& IpdbBuilder::add6(Address6 address, unsigned prefixLength, const Parts& datum) {
  if (prefixLength == 0 || prefixLength > 128) misuse("an IPv6 prefix of 0 or more than 128 bits");
  prefixes_.push_back({address, prefixLength, datum});
  return *this;
}

IpdbBuilder& IpdbBuilder::addRange4(uint32_t first, uint32_t last, const Parts& datum) {
  uint64_t at = first;
  while (at <= last) {
    unsigned length = 32;
    // The largest aligned block that starts at `at` and ends by `last`.
    while (length > 0) {
      const uint64_t size = uint64_t(1) << (32 - (length - 1));
      if (at % size != 0 || at + size - 1 > last) break;
      --length;
    }
    add4(uint32_t(at), length, datum);
    at += uint64_t(1) << (32 - length);
  }
  return *this;
}

IpdbBuilder& IpdbBuilder::fields(std::vector<std::string> names) {
  fields_ = std::move(names);
  return *this;
}

IpdbBuilder& IpdbBuilder::languages(std::vector<std::pair<std::string, uint32_t>> offsets) {
  languages_ = std::move(offsets);
  return *this;
}

IpdbBuilder& IpdbBuilder::ipVersion(uint32_t version) {
  ipVersion_ = version;
  return *this;
}

IpdbBuilder& IpdbBuilder::writeV4Node(bool write) {
  writeV4Node_ = write;
  return *this;
}

// Leaves the builder unchanged, so more prefixes can be added and the file built again. Overlaps
// show up here, not in the add calls.
std::vector<uint8_t> IpdbBuilder::build() const {
  // The trie, with the path of the IPv4 subtree always there.
  std::vector<Node> nodes(1);
  std::vector<std::string> data;
  std::map<std::string, uint32_t> dataIndex;
  const auto walkTo = [&nodes](Address6 address, unsigned depth) {
    uint32_t node = 0;
    for (unsigned d = 0; d < depth; ++d) {
      Child& c = nodes[node].child[bitAt(address, d)];
      if (c.kind == Child::Kind::kDatum) misuse("prefixes overlap");
      if (c.kind == Child::Kind::kNone) {
        c = Child{Child::Kind::kNode, uint32_t(nodes.size())};
        nodes.emplace_back();  // `c` is not used after this
      }
      // Looked up again because emplace_back() may have moved the nodes.
      node = nodes[node].child[bitAt(address, d)].index;
    }
    return node;
  };
  for (const Prefix& p : prefixes_) {
    // The last bit of the prefix picks the slot that holds the datum, so the walk stops one bit
    // earlier. Lengths are at least 1 here: add6() refuses 0 and add4() adds 96.
    const uint32_t parent = walkTo(p.address, p.length - 1);
    Child& c = nodes[parent].child[bitAt(p.address, p.length - 1)];
    // A taken slot is either the same prefix again or the way to a longer one; a shorter prefix
    // above is caught inside walkTo().
    if (c.kind != Child::Kind::kNone) misuse("prefixes overlap");
    const std::string text = joined(p.datum);
    auto [it, fresh] = dataIndex.emplace(text, uint32_t(data.size()));
    if (fresh) data.push_back(text);
    c = Child{Child::Kind::kDatum, it->second};
  }

  // The path of the IPv4 subtree, unless a leaf above holds all of it.
  if ((ipVersion_ & 1) != 0) {
    uint32_t node = 0;
    for (unsigned d = 0; d < kMappedDepth; ++d) {
      const Child c = nodes[node].child[d < 80 ? 0 : 1];
      if (c.kind == Child::Kind::kDatum) break;
      if (c.kind == Child::Kind::kNone) {
        nodes[node].child[d < 80 ? 0 : 1] = Child{Child::Kind::kNode, uint32_t(nodes.size())};
        nodes.emplace_back();
      }
      node = nodes[node].child[d < 80 ? 0 : 1].index;
    }
  }

  // Nodes numbered depth first, bit 0 first.
  std::vector<uint32_t> order(nodes.size());
  {
    std::vector<uint32_t> stack = {0};
    uint32_t next = 0;
    while (!stack.empty()) {
      const uint32_t n = stack.back();
      stack.pop_back();
      order[n] = next++;
      // Bit 1 is pushed first so that bit 0 is popped, and numbered, first.
      for (int bit = 1; bit >= 0; --bit) {
        if (nodes[n].child[bit].kind == Child::Kind::kNode)
          stack.push_back(nodes[n].child[bit].index);
      }
    }
  }
  // Taken once no more nodes can be added. It is also the child value that means no data, since
  // the self-referring node comes right after the trie.
  const uint32_t nodeCount = uint32_t(nodes.size());

  // The data: the node that leads to itself, then each datum.
  std::vector<uint8_t> dataBytes;
  appendBig32(dataBytes, nodeCount);
  appendBig32(dataBytes, nodeCount);
  std::vector<uint32_t> dataAt;
  for (const std::string& text : data) {
    dataAt.push_back(uint32_t(dataBytes.size()));
    dataBytes.resize(dataBytes.size() + 2);
    putBigU16(dataBytes.data() + dataBytes.size() - 2, uint16_t(text.size()));
    dataBytes.insert(dataBytes.end(), text.begin(), text.end());
  }
  // The number written for a child. A datum's value minus nodeCount is its offset in the data:
  // with 100 nodes the first datum, behind the 8 bytes of the self-referring node, is 108. Values
  // up to 100 are therefore never datums.
  const auto value = [&](const Child& c) {
    switch (c.kind) {
      case Child::Kind::kNode:
        return order[c.index];
      case Child::Kind::kDatum:
        return nodeCount + dataAt[c.index];
      default:
        return nodeCount;
    }
  };
  std::vector<uint8_t> trie(size_t(nodeCount) * 8);
  for (uint32_t n = 0; n < nodeCount; ++n) {
    // Written at the depth-first number, not at the place in `nodes`, to agree with the child
    // values.
    putBigU32(trie.data() + size_t(order[n]) * 8, value(nodes[n].child[0]));
    putBigU32(trie.data() + size_t(order[n]) * 8 + 4, value(nodes[n].child[1]));
  }
  // What ::ffff:0:0/96 leads to.
  Child v4{Child::Kind::kNode, 0};
  // Ends early at a datum above depth 96, which then covers all of IPv4, or at an empty child, for
  // which value() gives nodeCount.
  for (unsigned d = 0; d < kMappedDepth && v4.kind == Child::Kind::kNode; ++d) {
    v4 = nodes[v4.index].child[d < 80 ? 0 : 1];
  }

  std::vector<std::string> names = fields_;
  // An empty list means the default names.
  if (names.empty()) {
    names = {"country_name", "region_name", "city_name",    "district_name",
             "owner_domain", "isp_domain",  "country_code", "continent_code"};
  }
  std::string header =
      "{\"build\":1789565555,\"ip_version\":" + std::to_string(ipVersion_) + ",\"languages\":{";
  for (size_t i = 0; i < languages_.size(); ++i) {
    header +=
        (i ? "," : "") + quoted(languages_[i].first) + ":" + std::to_string(languages_[i].second);
  }
  header += "},\"fields\":[";
  for (size_t i = 0; i < names.size(); ++i) header += (i ? "," : "") + quoted(names[i]);
  header += "],\"node_count\":" + std::to_string(nodeCount);
  if (writeV4Node_) header += ",\"v4node\":" + std::to_string(value(v4));
  // Counts trie and data only, without the header and its length prefix.
  header += ",\"total_size\":" + std::to_string(trie.size() + dataBytes.size()) + "}";

  std::vector<uint8_t> file;
  appendBig32(file, uint32_t(header.size()));
  file.insert(file.end(), header.begin(), header.end());
  file.insert(file.end(), trie.begin(), trie.end());
  file.insert(file.end(), dataBytes.begin(), dataBytes.end());
  return file;
}

IpdbLayout ipdbLayoutOf(const std::vector<uint8_t>& file) {
  IpdbLayout layout;
  // Also keeps the subtraction below from wrapping.
  if (file.size() < 4) return layout;
  const uint32_t length = getBigU32(file.data());
  if (length > file.size() - 4) return layout;
  layout.header.assign(reinterpret_cast<const char*>(file.data()) + 4, length);
  layout.trieOffset = 4 + length;
  const size_t at = layout.header.find("\"node_count\":");
  if (at != std::string::npos) {
    // 13 is the length of the searched key with its quotes and colon. Without the key nodeCount
    // stays 0 and dataOffset equals trieOffset.
    layout.nodeCount = uint32_t(std::strtoul(layout.header.c_str() + at + 13, nullptr, 10));
  }
  layout.dataOffset = layout.trieOffset + layout.nodeCount * 8;
  return layout;
}

std::vector<uint8_t> withIpdbHeader(const std::vector<uint8_t>& file, std::string_view header) {
  const IpdbLayout layout = ipdbLayoutOf(file);
  std::vector<uint8_t> out;
  appendBig32(out, uint32_t(header.size()));
  out.insert(out.end(), header.begin(), header.end());
  // Trie and data are copied as they are: child values count from the start of the trie, so a
  // header of another length does not shift them.
  out.insert(out.end(), file.begin() + std::ptrdiff_t(layout.trieOffset), file.end());
  return out;
}

}  // namespace gazet
