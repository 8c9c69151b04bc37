// Builds gazet.dat images in memory for tests, record by record: the test
// picks every kind, text and reference, or lets place() store texts the way
// the writer does (inline at the first use, a reference after). Goes through
// the encoders of gazetfmt/ only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/coding.h"
#include "gazetfmt/gazet_format.h"

namespace gazet {

class GazetImageBuilder {
 public:
  // One part of a record body: an inline text or a 3-byte area offset.
  struct Part {
    bool isRef = false;
    std::string text;
    uint32_t ref = 0;
  };
  static Part text(std::string_view t) { return Part{false, std::string(t), 0}; }
  static Part ref(uint32_t areaOffset) { return Part{true, {}, areaOffset}; }

  // Appends a record (head, length in its smallest width, the parts) and
  // returns the area offset of its head.
  uint32_t record(uint8_t kind, uint8_t spanFlag, uint32_t length, const std::vector<Part>& body);
  // Area offset of the n-th inline text of the last record.
  uint32_t lastText(size_t n) const { return lastTexts_.at(n); }
  // A complete record of the two texts (kinds 0-3, 5-8, or 9 when both are
  // empty), each text inline at its first use and a reference later.
  uint32_t place(uint8_t spanFlag, uint32_t length, std::string_view country, std::string_view area);
  // Area offset of the inline copy of a text place() stored.
  uint32_t textOffset(std::string_view t) const { return texts_.at(std::string(t)); }

  GazetImageBuilder& span(uint32_t start, uint32_t areaOffset);
  GazetImageBuilder& detail(uint32_t start, uint32_t areaOffset);
  // place() and an index entry for the range [start, end].
  GazetImageBuilder& addSpan(uint32_t start, uint32_t end, std::string_view country,
                             std::string_view area, uint8_t spanFlag = 1);
  GazetImageBuilder& addDetail(uint32_t start, uint32_t end, std::string_view country,
                               std::string_view area);

  // buildTime, recordCount and version are taken from here; the layout and
  // packed fields and the checksum are filled in by plain() and packed().
  GazetHeader& header() { return header_; }
  // The record area so far, for tests that damage a record after writing it.
  Bytes& area() { return area_; }

  Bytes payload() const;  // record area, span index, detail index
  Bytes plain() const;    // sealed plain file
  Bytes packed() const;   // sealed LZMA-packed file; empty when packing fails

 private:
  GazetHeader layoutHeader() const;

  Bytes area_;
  std::vector<IndexEntry> spans_, details_;
  std::vector<uint32_t> lastTexts_;
  std::map<std::string, uint32_t> texts_;
  GazetHeader header_;
};

// Stores the CRC-32 of bytes 4 to the end at offset 0 (nothing for a file
// with no room for it).
void sealChecksum(Bytes* file);

// `file` with the byte at `at` set to `value`, sealed again.
Bytes withSealedByte(Bytes file, size_t at, uint8_t value);

// A packed file whose stream lost its last `cut` bytes, with packedLength
// and the checksum made to match: the stream ends before the unpacked length.
Bytes withShortStream(Bytes packed, size_t cut);

// The sealed packed form of a plain file: its header with the packed fields
// set, then its payload packed. Empty when the file is shorter than the
// header or packing fails.
Bytes packPlainFile(ByteSpan plainFile);

// Spans 100-199 CN/Beijing (the first span record also answers from 1),
// 200-299 US/"", 300-399 JP/Tokyo with spanFlag clear; details of every
// inheriting kind inside the first span, a kind-4 reference in the second
// and one complete record in the third. Tests append further details above 310.
GazetImageBuilder inheritingKindsBuilder();

}  // namespace gazet
