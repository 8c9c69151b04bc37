#include "bench/ipdb6_ranges.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <unordered_set>
#include <vector>

#include "common/console.h"
#include "export/mmdb_writer.h"

namespace gazet {
namespace {

uint32_t bigEndian32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// The number after "key": in the JSON header.
bool jsonNumber(const std::string& json, const char* key, uint64_t* out) {
  const size_t at = json.find(std::string("\"") + key + "\"");
  if (at == std::string::npos) return false;
  size_t p = json.find(':', at);
  if (p == std::string::npos) return false;
  *out = std::strtoull(json.c_str() + p + 1, nullptr, 10);
  return true;
}

std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> out(1);
  for (char c : text) {
    if (c == sep) out.emplace_back();
    else out.back() += c;
  }
  return out;
}

std::string toGbk(const std::string& utf8) {
  std::string gbk;
  if (utf8ToGbk(utf8, &gbk)) return gbk;
  // Character by character, '?' for one GBK lacks.
  gbk.clear();
  for (size_t i = 0; i < utf8.size();) {
    size_t n = 1;
    const unsigned char c = uint8_t(utf8[i]);
    if (c >= 0xF0) n = 4;
    else if (c >= 0xE0) n = 3;
    else if (c >= 0xC0) n = 2;
    std::string one;
    gbk += utf8ToGbk(utf8.substr(i, n), &one) ? one : "?";
    i += n;
  }
  return gbk;
}

}  // namespace

bool readIpdb6Ranges(const std::string& path, Model6* model, Ipdb6Share* share, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.size() < 4) return *error = "too short", false;
  const uint32_t metaLength = bigEndian32(file.data());
  if (4 + uint64_t(metaLength) > file.size()) return *error = "header past the end", false;
  const std::string meta(file.begin() + 4, file.begin() + 4 + metaLength);
  uint64_t nodeCount = 0;
  if (!jsonNumber(meta, "node_count", &nodeCount)) return *error = "no node_count", false;
  const uint8_t* body = file.data() + 4 + metaLength;
  const uint64_t bodySize = file.size() - 4 - metaLength;
  if (nodeCount * 8 > bodySize) return *error = "trie past the end", false;
  const size_t fieldCount = split(meta.substr(meta.find("\"fields\"")), ']')[0].empty()
                                ? 0
                                : split(split(meta.substr(meta.find("\"fields\"")), ']')[0], ',').size();

  std::unordered_set<uint64_t> dataSeen;
  auto placeOf = [&](uint64_t node, uint32_t* location) {
    const uint64_t at = node - nodeCount + nodeCount * 8;
    if (at + 2 > bodySize) return false;
    const uint32_t length = uint32_t(body[at]) << 8 | body[at + 1];
    if (at + 2 + length > bodySize) return false;
    if (dataSeen.insert(at).second) share->dataBytes += 2 + length;
    const std::vector<std::string> f =
        split(std::string(reinterpret_cast<const char*>(body + at + 2), length), '\t');
    if (f.size() < fieldCount || fieldCount < 6) return false;
    std::string country;
    for (size_t i = 0; i < 4; ++i) {
      if (f[i].empty()) continue;
      if (!country.empty()) country += "\xE2\x80\x93";
      country += f[i];
    }
    const std::string area = !f[5].empty() ? f[5] : f[4];
    const uint32_t c = internText(model->texts, toGbk(country));
    const uint32_t a = internText(model->texts, toGbk(area));
    *location = internLocation(model->locations, c, a);
    return true;
  };
  const uint32_t empty = internLocation(model->locations, internText(model->texts, ""),
                                        internText(model->texts, ""));
  auto& records = model->ranges.records;
  auto add = [&](Address6 start, Address6 end, uint32_t location) {
    if (!records.empty() && records.back().locationId == location && successor(records.back().end) == start) {
      records.back().end = end;
      return;
    }
    records.push_back(RangeRecord6{start, end, location, location == empty});
  };

  // Depth-first, the 0 side first: the ranges come out in address order.
  struct Step {
    uint64_t node;
    Address6 prefix;
    unsigned depth;
  };
  std::vector<Step> stack{{0, {}, 0}};
  while (!stack.empty()) {
    const Step s = stack.back();
    stack.pop_back();
    const unsigned rest = 128 - s.depth;
    const Address6 last = rest == 128 ? kTopAddress6
                          : rest >= 64 ? Address6{s.prefix.high | (rest == 64 ? 0 : (~0ull >> (128 - rest))), ~0ull}
                                       : Address6{s.prefix.high, s.prefix.low | (rest == 0 ? 0 : ~0ull >> (64 - rest))};
    if (s.depth == 96 && s.prefix == kMappedFirst) {
      add(kMappedFirst, kMappedLast, empty);
      continue;
    }
    if (s.node >= nodeCount) {
      uint32_t location = empty;
      if (s.node > nodeCount && !placeOf(s.node, &location)) return *error = "bad data record", false;
      add(s.prefix, last, location);
      continue;
    }
    if (s.depth == 128) return *error = "trie deeper than 128", false;
    share->trieBytes += 8;
    const uint8_t* n = body + s.node * 8;
    const unsigned bit = 127 - s.depth;
    Address6 one = s.prefix;
    if (bit >= 64) one.high |= 1ull << (bit - 64);
    else one.low |= 1ull << bit;
    stack.push_back({bigEndian32(n + 4), one, s.depth + 1});
    stack.push_back({bigEndian32(n), s.prefix, s.depth + 1});
  }
  model->ranges.validCount = uint32_t(records.size());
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
