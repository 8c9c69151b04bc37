#include "export/mmdb_writer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/lossy_gbk.h"
#include "export/mmdb_data.h"
#include "export/mmdb_records.h"
#include "export/mmdb_tree.h"
#include "export/mmdb_format.h"

namespace gazet {
namespace {

constexpr uint32_t kNotMade = UINT32_MAX - 2;
// Data offsets stay below the two marks of mmdb_tree.h.
constexpr uint64_t kMaxDataOffset = kNotMade - 1;

// The data offset of each distinct map, made once for each location (an
// input without place fields) or each place of one model.
class RecordOffsets {
 public:
  RecordOffsets(MmdbDataSection& data, MmdbRecords& records, const InternedTexts& texts,
                const LocationTable& locations, const PlaceDetails* details)
      : data_(data), records_(records), texts_(texts), locations_(locations) {
    if (details != nullptr) byPlace_.assign(details->places.size(), {0, kNotMade});
    else byLocation_.assign(locations.entries.size(), kNotMade);
  }

  uint32_t of(uint32_t locationId, uint32_t placeId) {
    if (placeId == kNoPlace) {
      uint32_t& known = byLocation_[locationId];
      if (known == kNotMade) known = make(locationId, placeId);
      return known;
    }
    // A place nearly always comes with one location; another one is made
    // again (the data section still stores an equal map once).
    std::pair<uint32_t, uint32_t>& known = byPlace_[placeId];
    if (known.second == kNotMade || known.first != locationId) {
      known = {locationId, make(locationId, placeId)};
    }
    return known.second;
  }

  bool tooLarge() const { return tooLarge_; }
  uint64_t largestOffset() const { return largest_; }

 private:
  // gazet.dat answers a location of two empty texts with the unknown
  // location, which in a MaxMind DB is no record.
  uint32_t make(uint32_t locationId, uint32_t placeId) {
    const LocationEntry& location = locations_.entries[locationId];
    if (texts_.entries[location.countryId].text.empty() && texts_.entries[location.areaId].text.empty()) {
      return kMmdbNoData;
    }
    const uint64_t offset = data_.store(records_.recordOf(texts_, location, placeId));
    if (offset > kMaxDataOffset) {
      tooLarge_ = true;
      return kMmdbNoData;
    }
    largest_ = std::max(largest_, offset);
    return uint32_t(offset);
  }

  MmdbDataSection& data_;
  MmdbRecords& records_;
  const InternedTexts& texts_;
  const LocationTable& locations_;
  std::vector<uint32_t> byLocation_;
  std::vector<std::pair<uint32_t, uint32_t>> byPlace_;  // location, offset
  bool tooLarge_ = false;
  uint64_t largest_ = 0;
};

// The ranges of a model with their data: those of the place details when
// the input has them, else the model's own.
template <typename DetailRanges, typename Records, typename Add>
void addRanges(const DetailRanges* detailRanges, const Records& records, RecordOffsets& offsets, Add add) {
  if (detailRanges != nullptr) {
    for (const auto& r : *detailRanges) add(r.start, r.end, offsets.of(r.locationId, r.placeId));
    return;
  }
  for (const auto& r : records) {
    if (hasPlace(r)) add(r.start, r.end, offsets.of(r.locationId, kNoPlace));
  }
}

// The edition, as the texts of the range holding 255.255.255.255.
std::string editionText(const Model& model) {
  const auto& records = model.ranges.records;
  if (records.empty() || records.back().end != UINT32_MAX || !hasPlace(records.back())) return {};
  std::string text = gbkToUtf8Lossy(countryText(model, records.back()));
  const std::string area = gbkToUtf8Lossy(areaText(model, records.back()));
  if (!text.empty() && !area.empty()) text += ' ';
  return text + area;
}

void appendKey(Bytes& out, std::string_view key) { appendMmdbString(out, key); }

Bytes encodeMetadata(const MmdbInput& input, uint64_t buildEpoch, uint64_t nodeCount,
                     uint32_t recordSize) {
  Bytes out(kMmdbMetadataMarker.begin(), kMmdbMetadataMarker.end());
  const char* type = input.details != nullptr ? kMmdbTypeCity : kMmdbTypeTexts;
  // Readers require a description (libmaxminddb and python3-maxminddb
  // refuse a file without one): the type where no edition is known.
  std::string edition = editionText(*input.model);
  if (edition.empty()) edition = type;
  appendMmdbControl(out, MmdbType::kMap, 9);
  appendKey(out, "binary_format_major_version");
  appendMmdbUint(out, MmdbType::kUint16, 2);
  appendKey(out, "binary_format_minor_version");
  appendMmdbUint(out, MmdbType::kUint16, 0);
  appendKey(out, "build_epoch");
  appendMmdbUint(out, MmdbType::kUint64, buildEpoch);
  appendKey(out, "database_type");
  appendMmdbString(out, type);
  appendKey(out, "description");
  appendMmdbControl(out, MmdbType::kMap, 1);
  appendKey(out, "zh-CN");
  appendMmdbString(out, edition);
  appendKey(out, "ip_version");
  appendMmdbUint(out, MmdbType::kUint16, 6);
  appendKey(out, "languages");
  appendMmdbControl(out, MmdbType::kArray, 1);
  appendMmdbString(out, "zh-CN");
  appendKey(out, "node_count");
  appendMmdbUint(out, MmdbType::kUint32, nodeCount);
  appendKey(out, "record_size");
  appendMmdbUint(out, MmdbType::kUint16, recordSize);
  return out;
}

// Stores the map of every range and adds the ranges to `intervals`; the
// data section's bytes and the largest offset that a record points at go
// to `image` and `largest`. False when the data exceed the format. The
// tables that find equal maps go when it returns, before the tree is made.
bool encodeData(const MmdbInput& input, MmdbIntervals& intervals, MmdbImage* image, uint64_t* largest) {
  const Model& model = *input.model;
  const PlaceDetails* details = input.details;
  MmdbDataSection data;
  MmdbRecords records(data, details);
  intervals.reserve(details ? details->ranges4.size() : model.ranges.records.size(),
                    !input.model6 ? 0 : details ? details->ranges6.size() : input.model6->ranges.records.size());

  RecordOffsets offsets4(data, records, model.texts, model.locations, details);
  auto add4 = [&](uint32_t start, uint32_t end, uint32_t offset) { intervals.addIpv4(start, end, offset); };
  addRanges(details ? &details->ranges4 : nullptr, model.ranges.records, offsets4, add4);
  *largest = offsets4.largestOffset();
  bool tooLarge = offsets4.tooLarge();
  if (input.model6 != nullptr) {
    const Model6& model6 = *input.model6;
    RecordOffsets offsets6(data, records, model6.texts, model6.locations, details);
    auto add6 = [&](Address6 start, Address6 end, uint32_t offset) { intervals.addIpv6(start, end, offset); };
    addRanges(details ? &details->ranges6 : nullptr, model6.ranges.records, offsets6, add6);
    *largest = std::max(*largest, offsets6.largestOffset());
    tooLarge = tooLarge || offsets6.tooLarge();
  }
  if (tooLarge || data.tooLarge()) return false;
  image->data = data.takeBytes();
  return true;
}

}  // namespace

bool encodeMmdb(const MmdbInput& input, uint64_t buildEpoch, MmdbImage* image) {
  MmdbIntervals intervals;
  uint64_t largest = 0;
  if (!encodeData(input, intervals, image, &largest)) return false;
  const MmdbIntervalView all = intervals.finish();
  const uint64_t nodeCount = countMmdbNodes(all);
  const uint32_t recordSize = mmdbRecordSizeFor(nodeCount + kMmdbSeparatorSize + largest);
  if (recordSize == 0) return false;
  image->nodeCount = nodeCount;
  image->recordSize = recordSize;
  image->treeSize = size_t(nodeCount * mmdbNodeBytes(recordSize));
  image->tree = allocateHugePageBuffer(image->treeSize);
  encodeMmdbTree(all, nodeCount, recordSize, image->tree.get());
  image->metadata = encodeMetadata(input, buildEpoch, nodeCount, recordSize);
  return true;
}

MmdbOutcome writeMmdbFile(const MmdbInput& input, uint64_t buildEpoch, const std::string& path) {
  MmdbOutcome outcome;
  MmdbImage image;
  if (!encodeMmdb(input, buildEpoch, &image)) {
    outcome.status = MmdbStatus::kTooLarge;
    return outcome;
  }
  outcome.nodeCount = image.nodeCount;
  outcome.recordSize = image.recordSize;
  const uint8_t separator[kMmdbSeparatorSize] = {};
  FileReplacement file(path);
  OutputResult result = file.begin();
  if (result.ok()) result = file.append(ByteSpan(image.tree.get(), image.treeSize));
  if (result.ok()) result = file.append(ByteSpan(separator));
  if (result.ok()) result = file.append(ByteSpan(image.data));
  if (result.ok()) result = file.append(ByteSpan(image.metadata));
  if (result.ok()) result = file.commit();
  if (!result.ok()) {
    outcome.status = MmdbStatus::kCannotWrite;
    outcome.output = result;
    return outcome;
  }
  outcome.fileSize = image.size();
  return outcome;
}

}  // namespace gazet
