// Builds gazet6.dat images in memory for tests, record by record, as
// GazetImageBuilder does for gazet.dat: the test picks every kind, text and
// reference, or lets place() store texts as the writer does. Goes through
// the encoders of gazetfmt/ only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/address6.h"
#include "common/coding.h"
#include "gazetfmt/gazet6_format.h"

namespace gazet {

class Gazet6ImageBuilder {
 public:
  // One part of a record body: an inline text or a 4-byte area offset.
  struct Part {
    bool isRef = false;
    std::string text;
    uint32_t ref = 0;
  };
  static Part text(std::string_view t) { return Part{false, std::string(t), 0}; }
  static Part ref(uint32_t areaOffset) { return Part{true, {}, areaOffset}; }

  // Appends a record of the range [start, end] (head, start, length, the
  // parts); returns its area offset.
  uint32_t record(uint8_t kind, uint8_t spanFlag, Address6 start, Address6 end, const std::vector<Part>& body);
  // A complete record of the two texts (kind 9 when both are empty), each
  // text inline at its first use and a reference later.
  uint32_t place(uint8_t spanFlag, Address6 start, Address6 end, std::string_view country,
                 std::string_view area);
  // Area offset of the inline copy of a text place() stored.
  uint32_t textOffset(std::string_view t) const { return texts_.at(std::string(t)); }

  // Index entries for records already in the area.
  Gazet6ImageBuilder& span(uint32_t areaOffset);
  Gazet6ImageBuilder& detail(uint32_t areaOffset);
  // place() and an index entry for the range [start, end].
  Gazet6ImageBuilder& addSpan(Address6 start, Address6 end, std::string_view country,
                              std::string_view area, uint8_t spanFlag = 1);
  Gazet6ImageBuilder& addDetail(Address6 start, Address6 end, std::string_view country,
                                std::string_view area);

  // buildTime, recordCount and version come from here; the layout and
  // packed fields and the checksum are filled in by plain() and packed().
  Gazet6Header& header() { return header_; }
  Bytes& area() { return area_; }

  Bytes payload() const;  // record area, span index, detail index
  Bytes plain() const;    // sealed plain file
  Bytes packed() const;   // sealed LZMA-packed file; empty when packing fails

 private:
  Bytes area_;
  std::vector<uint32_t> spans_, details_;
  std::map<std::string, uint32_t> texts_;
  Gazet6Header header_;
};

// Spans and details of several kinds, for the damaged-image tests and the
// fuzzers' seeds: inline and referenced texts, an inheriting detail, a
// kind-4 detail, a record of one address; the area offsets of those.
struct Gazet6KindsFixture {
  Gazet6ImageBuilder builder;
  uint32_t cnBj = 0, ref = 0, inheriting = 0, single = 0;
};
Gazet6KindsFixture gazet6KindsFixture();

// The sealed packed form of a plain gazet6.dat file. Empty when the file is
// shorter than its header or packing fails.
Bytes packPlain6File(ByteSpan plainFile);

// An address written as its eight groups, for fixtures: a6(0x2001, 0xdb8) is 2001:db8::.
constexpr Address6 a6(uint64_t g0, uint64_t g1 = 0, uint64_t g2 = 0, uint64_t g3 = 0, uint64_t g4 = 0,
                      uint64_t g5 = 0, uint64_t g6 = 0, uint64_t g7 = 0) {
  return Address6{g0 << 48 | g1 << 32 | g2 << 16 | g3, g4 << 48 | g5 << 32 | g6 << 16 | g7};
}

}  // namespace gazet
