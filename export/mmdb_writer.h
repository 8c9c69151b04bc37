// Writes the MaxMind DB export (format 2.0) of a converted database: an
// IPv6 tree (ip_version 6) whose ::/96 holds the IPv4 ranges and which
// reaches them from ::ffff:0:0/96 too; the data map of each range
// (mmdb_records.h); metadata naming the edition. A range gazet.dat answers
// with the unknown location (a gap, or both texts empty) has no record.
// The writer prints nothing; the caller reports its outcome.
#pragma once

#include <cstdint>
#include <string>

#include "common/file_output.h"
#include "common/huge_pages.h"
#include "export/mmdb_format.h"
#include "source/model.h"
#include "source/model6.h"
#include "source/place_details.h"

namespace gazet {

struct MmdbInput {
  const Model* model = nullptr;             // the IPv4 ranges; required
  const Model6* model6 = nullptr;           // the IPv6 ranges, or none
  const PlaceDetails* details = nullptr;    // the input's place fields, or none
};

// database_type: the texts alone, or with the fields of an ipdb input in
// the layout of GeoIP2 City data.
inline constexpr const char* kMmdbTypeTexts = "gazet";
inline constexpr const char* kMmdbTypeCity = "gazet-City";

enum class MmdbStatus {
  kWritten,
  kTooLarge,      // a text, the data section or the tree exceeds what the format can address
  kCannotWrite,   // see `output`
};

struct MmdbOutcome {
  MmdbStatus status = MmdbStatus::kWritten;
  OutputResult output;    // the file output's result when kCannotWrite
  uint64_t fileSize = 0;  // bytes written
  uint64_t nodeCount = 0;
  uint32_t recordSize = 0;
};

// The file's parts, in file order; the separator between the tree and the
// data section is not kept.
struct MmdbImage {
  HugePageBuffer tree;
  size_t treeSize = 0;
  Bytes data;
  Bytes metadata;  // from the marker on
  uint64_t nodeCount = 0;
  uint32_t recordSize = 0;
  uint64_t size() const { return treeSize + kMmdbSeparatorSize + data.size() + metadata.size(); }
};

// Builds the file in memory; false when it exceeds the format.
bool encodeMmdb(const MmdbInput& input, uint64_t buildEpoch, MmdbImage* image);

// Builds the file and writes it to `path` whole (common/file_output.h).
MmdbOutcome writeMmdbFile(const MmdbInput& input, uint64_t buildEpoch, const std::string& path);

}  // namespace gazet
