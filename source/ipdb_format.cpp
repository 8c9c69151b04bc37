#include "source/ipdb_format.h"

#include <algorithm>
#include <set>
#include <string>

#include "common/utf8.h"
#include "source/ipdb_json.h"

namespace gazet {
namespace {

// The names of the fields a place carries, in PlaceField order.
constexpr std::string_view kFieldNames[kPlaceFieldCount] = {
    "country_name", "region_name", "city_name",    "district_name",
    "owner_domain", "isp_domain",  "country_code", "continent_code",
};

// A datum's length is a u16: no datum holds more fields than this.
constexpr uint64_t kMostFields = 0x10000;

bool unsignedMember(const JsonValue& header, std::string_view key, uint64_t max, uint64_t* out) {
  const JsonValue* v = header.member(key);
  return v != nullptr && jsonUnsigned(*v, max, out);
}

// The names in `fields`: strings, at least one, none twice.
bool readFieldNames(const JsonValue& header, IpdbHeader* h) {
  const JsonValue* fields = header.member("fields");
  if (fields == nullptr || fields->kind != JsonValue::Kind::kArray || fields->items.empty() ||
      fields->items.size() >= kMostFields) {
    return false;
  }
  h->fieldIndex.fill(kAbsentField);
  std::set<std::string_view> seen;
  for (size_t i = 0; i < fields->items.size(); ++i) {
    const JsonValue& name = fields->items[i];
    if (name.kind != JsonValue::Kind::kString || !seen.insert(name.text).second) return false;
    for (uint32_t f = 0; f < kPlaceFieldCount; ++f) {
      if (name.text == kFieldNames[f]) h->fieldIndex[f] = int32_t(i);
    }
  }
  h->fieldCount = uint32_t(fields->items.size());
  return true;
}

// The language read: CN where the header has it, else the one of the
// lowest offset (the first of them named). Every offset must leave room for
// a language's fields in a datum.
bool readLanguage(const JsonValue& header, IpdbHeader* h) {
  const JsonValue* languages = header.member("languages");
  if (languages == nullptr || languages->kind != JsonValue::Kind::kObject ||
      languages->keys.empty()) {
    return false;
  }
  bool haveCn = false;
  uint64_t chosen = kMostFields;
  for (size_t i = 0; i < languages->keys.size(); ++i) {
    uint64_t offset = 0;
    if (!jsonUnsigned(languages->items[i], kMostFields - h->fieldCount, &offset)) return false;
    if (haveCn) continue;
    if (languages->keys[i] == "CN") {
      haveCn = true;
      chosen = offset;
    } else if (offset < chosen) {
      chosen = offset;
    }
  }
  h->languageOffset = uint32_t(chosen);
  return true;
}

void findPlaceParts(IpdbHeader* h) {
  size_t n = 0;
  for (uint32_t f = 0; f < kPlaceFieldCount; ++f) {
    if (h->fieldIndex[f] != kAbsentField) {
      h->placeParts[n++] = {h->languageOffset + uint32_t(h->fieldIndex[f]), PlaceField(f)};
    }
  }
  std::sort(h->placeParts.begin(), h->placeParts.begin() + ptrdiff_t(n),
            [](const auto& a, const auto& b) { return a.part < b.part; });
  h->placeParts[n] = {IpdbHeader::kNoPart, kPlaceFieldCount};
}

// The bounds of the trie and the data. `detail` says which failed.
bool readSizes(ByteSpan file, const JsonValue& header, uint32_t headerLength, IpdbHeader* h,
               const char** detail) {
  uint64_t nodeCount = 0, totalSize = 0;
  if (!unsignedMember(header, "node_count", UINT32_MAX - 1, &nodeCount) || nodeCount == 0) {
    *detail = "node_count missing or malformed";
    return false;
  }
  if (!unsignedMember(header, "total_size", UINT64_MAX, &totalSize)) {
    *detail = "total_size missing or malformed";
    return false;
  }
  h->trieOffset = kIpdbLengthSize + headerLength;
  if (totalSize != file.size() - h->trieOffset) {
    *detail = "total_size disagrees with the file";
    return false;
  }
  if (nodeCount * kIpdbNodeSize > totalSize) {
    *detail = "a trie larger than total_size";
    return false;
  }
  h->nodeCount = uint32_t(nodeCount);
  h->dataOffset = uint32_t(h->trieOffset + nodeCount * kIpdbNodeSize);
  h->dataSize = uint32_t(file.size() - h->dataOffset);
  return true;
}

// Where the first tabs of a datum are, as one pass over it finds them: a
// real header's parts are fields times languages, a few dozen at most.
constexpr uint32_t kTabsKept = 64;
struct Tabs {
  uint32_t count = 0;            // every tab of the datum
  uint16_t at[kTabsKept + 1];  // positions of the first kTabsKept; the last is scratch
};

// The text of part `part` (at most tabs.count) of `datum`.
std::string_view partOf(std::string_view datum, const Tabs& tabs, uint32_t part) {
  // Tab k, found again behind the kept ones for a part further on.
  const auto tab = [&](uint32_t k) -> size_t {
    if (k < kTabsKept) return tabs.at[k];
    size_t at = tabs.at[kTabsKept - 1];
    for (uint32_t n = kTabsKept - 1; n < k; ++n) at = datum.find('\t', at + 1);
    return at;
  };
  const size_t begin = part == 0 ? 0 : tab(part - 1) + 1;
  const size_t end = part == tabs.count ? datum.size() : tab(part);
  return datum.substr(begin, end - begin);
}

}  // namespace

SourceStatus decodeIpdbHeader(ByteSpan file, IpdbHeader* h, const char** detail) {
  *detail = "";
  const auto damaged = [detail](const char* what) {
    *detail = what;
    return SourceStatus::kDamaged;
  };
  if (file.size() < kIpdbLengthSize) return damaged("shorter than a header length");
  const uint32_t length = getBigU32(file.data());
  if (length > file.size() - kIpdbLengthSize) return damaged("a header length past the file");
  JsonValue header;
  const std::string_view text(reinterpret_cast<const char*>(file.data()) + kIpdbLengthSize, length);
  if (!parseJson(text, &header) || header.kind != JsonValue::Kind::kObject) {
    return damaged("a header that is no JSON object");
  }
  if (!readSizes(file, header, length, h, detail)) return SourceStatus::kDamaged;
  uint64_t ipVersion = 0;
  if (!unsignedMember(header, "ip_version", 3, &ipVersion) || ipVersion == 0) {
    return damaged("ip_version missing or malformed");
  }
  h->ipVersion = uint32_t(ipVersion);
  if (!unsignedMember(header, "build", UINT64_MAX, &h->build)) {
    return damaged("build missing or malformed");
  }
  if (const JsonValue* v4 = header.member("v4node")) {
    uint64_t node = 0;
    if (!jsonUnsigned(*v4, UINT32_MAX, &node)) return damaged("v4node malformed");
    h->hasV4Node = true;
    h->v4Node = uint32_t(node);
  }
  if (!readFieldNames(header, h)) return damaged("fields missing or malformed");
  if (!readLanguage(header, h)) return damaged("languages missing or malformed");
  findPlaceParts(h);
  if (h->fieldIndex[kCountryName] == kAbsentField) return SourceStatus::kNoCountryField;
  return SourceStatus::kRead;
}

uint32_t ipdbIpv4Root(ByteSpan file, const IpdbHeader& h) {
  uint32_t child = 0;
  for (unsigned d = 0; d < kIpdbIpv4Depth && child < h.nodeCount; ++d) {
    child = ipdbChild(file, h, child, d < 80 ? 0 : 1);
  }
  return child;
}

const char* readIpdbFields(ByteSpan file, const IpdbHeader& h, uint32_t child, IpdbFields* fields) {
  const uint64_t offset = uint64_t(child) - h.nodeCount;
  if (offset + 2 > h.dataSize) return "a datum outside the file";
  const uint8_t* at = file.data() + h.dataOffset + offset;
  const size_t length = getBigU16(at);
  if (offset + 2 + length > h.dataSize) return "a datum's length past the end";
  const uint8_t* datum = at + 2;
  // One pass, with no branch on the bytes: the UTF-8 check, the tabs that
  // separate the parts (no UTF-8 sequence holds one) and zero bytes (a text
  // of the outputs ends at one, so none may hold one).
  uint64_t state = kUtf8Whole;
  uint32_t zeros = 0;
  Tabs tabs;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t c = datum[i];
    state = utf8Step(state, c);
    tabs.at[std::min(tabs.count, kTabsKept)] = uint16_t(i);
    tabs.count += c == '\t';
    zeros += c == 0;
  }
  if (state != kUtf8Whole || zeros != 0) return "a datum that is not UTF-8 text";
  // The fields of every language one after another: field k of the read
  // language is part languageOffset + k.
  if (tabs.count + 1 < h.languageOffset + h.fieldCount) {
    return "a datum with fewer fields than the header names";
  }
  const std::string_view text(reinterpret_cast<const char*>(datum), length);
  fields->fill(std::string_view());
  for (const IpdbHeader::PlacePart* p = h.placeParts.data(); p->part != IpdbHeader::kNoPart; ++p) {
    (*fields)[p->field] = partOf(text, tabs, p->part);
  }
  return nullptr;
}

}  // namespace gazet
