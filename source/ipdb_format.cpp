#include "source/ipdb_format.h"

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
  fields->fill(std::string_view());
  // The fields of every language one after another: field k of the read
  // language is part languageOffset + k of the datum. One pass finds the
  // tabs and checks the UTF-8; a text of the outputs ends at a zero byte,
  // so none may hold one.
  const uint32_t first = h.languageOffset, end = h.languageOffset + h.fieldCount;
  uint32_t part = 0;
  size_t begin = 0;
  const auto endPart = [&](size_t stop) {
    if (part >= first && part < end) {
      const int32_t k = int32_t(part - first);
      for (uint32_t f = 0; f < kPlaceFieldCount; ++f) {
        if (h.fieldIndex[f] == k) {
          (*fields)[f] =
              std::string_view(reinterpret_cast<const char*>(datum) + begin, stop - begin);
        }
      }
    }
    ++part;
    begin = stop + 1;
  };
  for (size_t i = 0; i < length;) {
    const uint8_t c = datum[i];
    if (c == '\t') {
      endPart(i++);
    } else if (c == 0) {
      return "a datum that is not UTF-8 text";
    } else if (c < 0x80) {
      ++i;
    } else {
      const size_t n = utf8SequenceLength(datum + i, length - i);
      if (n == 0) return "a datum that is not UTF-8 text";
      i += n;
    }
  }
  endPart(length);
  return part < end ? "a datum with fewer fields than the header names" : nullptr;
}

}  // namespace gazet
