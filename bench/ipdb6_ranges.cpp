/*
 * Reads an ipdb file twice over from one loaded image: a walk of its trie adds up the bytes its
 * IPv6 part takes, then the ordinary source reader fills the caller's Model6. The walk goes first,
 * and if it fails the reader is not run. A separate step writes such a model out as a MaxMind DB
 * and gives its size for comparison.
 */
#include "bench/ipdb6_ranges.h"

#include <unordered_set>
#include <vector>

#include "common/coding.h"
#include "export/mmdb_writer.h"
#include "source/source_reader.h"

namespace gazet {
namespace {

uint32_t bigEndian32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// The number after "key": in the JSON header.
bool jsonNumber(const std::string& json, const char* key, uint64_t* out) {
  const size_t at = json.find(std::string("\"") + key + "\"");
  if (at == std::string::npos) return false;
  // Parsing starts after the first colon past the key; strtoull skips blanks and gives 0 where no
  // digits follow, which still counts as found.
  const size_t p = json.find(':', at);
  if (p == std::string::npos) return false;
  *out = std::strtoull(json.c_str() + p + 1, nullptr, 10);
  return true;
}

// The trie nodes and data records of the IPv6 part (all of the trie but
// ::ffff:0:0/96), each counted once.
bool countIpdb6Share(ByteSpan file, Ipdb6Share* share, std::string* error) {
  if (file.size() < 4) return *error = "too short", false;
  const uint32_t metaLength = bigEndian32(file.data());
  // Widened to 64 bits before comparing: in 32 bits a length of 0xFFFFFFFF plus 4 would wrap to 3
  // and pass.
  if (4 + uint64_t(metaLength) > file.size()) return *error = "header past the end", false;
  const std::string meta(reinterpret_cast<const char*>(file.data()) + 4, metaLength);
  uint64_t nodeCount = 0;
  if (!jsonNumber(meta, "node_count", &nodeCount)) return *error = "no node_count", false;
  const uint8_t* body = file.data() + 4 + metaLength;
  const uint64_t bodySize = file.size() - 4 - metaLength;
  // This one check covers every node read in the walk, since only numbers below nodeCount are read
  // as nodes.
  if (nodeCount * 8 > bodySize) return *error = "trie past the end", false;
  std::unordered_set<uint64_t> dataSeen;
  struct Step {
    uint64_t node;
    Address6 prefix;
    unsigned depth;
  };
  std::vector<Step> stack{{0, {}, 0}};
  while (!stack.empty()) {
    const Step s = stack.back();
    stack.pop_back();
    if (s.depth == 96 && s.prefix == kMappedFirst) continue;
    if (s.node >= nodeCount) {
      if (s.node == nodeCount) continue;  // no datum
      // Numbers above nodeCount point past the trie: with 100 nodes, 150 means byte 50 after the
      // trie's 800, so 850 in the body.
      const uint64_t at = s.node - nodeCount + nodeCount * 8;
      if (at + 2 > bodySize) return *error = "bad data record", false;
      const uint32_t length = uint32_t(body[at]) << 8 | body[at + 1];
      // Many leaves may name the same record, so its offset decides whether it is new.
      if (dataSeen.insert(at).second) share->dataBytes += 2 + length;
      continue;
    }
    if (s.depth == 128) return *error = "trie deeper than 128", false;
    share->trieBytes += 8;
    const uint8_t* n = body + s.node * 8;
    // Depth 0 decides bit 127, the top of high; depth 64 decides bit 63, the top of low.
    const unsigned bit = 127 - s.depth;
    Address6 one = s.prefix;
    if (bit >= 64) one.high |= 1ull << (bit - 64);
    else one.low |= 1ull << bit;
    stack.push_back({bigEndian32(n + 4), one, s.depth + 1});
    stack.push_back({bigEndian32(n), s.prefix, s.depth + 1});
  }
  return true;
}

}  // namespace

bool readIpdb6Ranges(const std::string& path, Model6* model, Ipdb6Share* share, std::string* error) {
  SourceImage image;
  SourceOutcome o = loadSource(path, &image);
  if (!o.ok()) return *error = "does not load", false;
  if (sourceFormatOf(image.bytes()) != SourceFormat::kIpdb) return *error = "no ipdb file", false;
  // Counts are added to what *share already holds, and a failure midway leaves a partial sum
  // there.
  if (!countIpdb6Share(image.bytes(), share, error)) return false;
  Model v4;
  SourceRequest request;
  request.model6 = model;
  o = readSource(image, path, request, &v4);
  if (!o.ok()) return *error = std::string("does not read: ") + o.detail, false;
  return true;
}

uint64_t writeMmdbOf6(const Model6& model, const std::string& path) {
  // IPv4: one range of the empty location, which has no record.
  Model v4;
  const uint32_t empty = internText(v4.texts, "");
  v4.ranges.records.push_back(RangeRecord{0, 0xFFFFFFFF, internLocation(v4.locations, empty, empty), true});
  v4.ranges.validCount = 1;
  // A build time of 0 is invalid metadata to libmaxminddb: 2026-09-16.
  const MmdbOutcome o = writeMmdbFile(MmdbInput{&v4, &model, nullptr}, 1789516800, path);
  return o.status == MmdbStatus::kWritten ? o.fileSize : 0;
}

}  // namespace gazet
