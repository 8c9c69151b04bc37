// Reading written gazet.dat files back in tests, independently of the
// writer: the packed block is decoded by the library's decoder (the LZMA
// SDK's, not the writer's liblzma), its head's length checked against the
// header's, and every answer goes through the reference resolution.
#pragma once

#include <string>

#include "gazetfmt/gazet_view.h"
#include "gazetfmt/packed_block.h"
#include "source/model.h"
#include "tests/kit/reference_text.h"

namespace gazet {

// The plain image of a file: the file itself, or the header followed by the
// decoded payload. False when a packed block does not follow the header
// directly to the end of the file, or does not decode to exactly
// unpackedLength bytes, the length its own head gives as well.
inline bool plainImageOf(const Bytes& file, Bytes* plain) {
  GazetHeader header;
  if (!GazetHeader::decodeFrom(ByteSpan(file), &header)) return false;
  if (header.packedFlag != 1) {
    *plain = file;
    return true;
  }
  if (header.packedOffset != kGazetHeaderSize ||
      file.size() != kGazetHeaderSize + uint64_t(header.packedLength)) {
    return false;
  }
  const ByteSpan block = ByteSpan(file).subspan(kGazetHeaderSize);
  PackedHead head;
  if (!PackedHead::decodeFrom(block, &head) || head.payloadLength != header.unpackedLength) return false;
  plain->assign(file.begin(), file.begin() + kGazetHeaderSize);
  plain->resize(kGazetHeaderSize + uint64_t(header.unpackedLength));
  return unpackBlock(block, plain->data() + kGazetHeaderSize, header.unpackedLength) ==
         UnpackStatus::kOk;
}

// What a reader answers, as text; the unknown location's country is "?".
struct Answer {
  std::string country, area;
  bool operator==(const Answer&) const = default;
};

inline Answer expectedAnswer(const Model& model, const RangeRecord& r) {
  if (r.isEmpty) return {"?", ""};
  return {std::string(countryText(model, r)), std::string(areaText(model, r))};
}

// Resolves the start, the end and one address inside every range; returns
// how many did not give the range's texts, and describes the first.
inline size_t countWrongAnswers(const GazetView& view, const Model& model, std::string* first) {
  size_t wrong = 0;
  for (size_t k = 0; k < model.ranges.records.size(); ++k) {
    const RangeRecord& r = model.ranges.records[k];
    const uint32_t addresses[] = {r.start, r.end, uint32_t(r.start + (uint64_t(r.end) - r.start) / 2)};
    const Answer want = expectedAnswer(model, r);
    for (uint32_t a : addresses) {
      ResolvedLocation got;
      Answer answer{"<undecodable>", ""};
      if (resolveAddress(view, a, &got)) {
        answer = {std::string(referenceText(view, got.country, "?")),
                  std::string(referenceText(view, got.area, "?"))};
      }
      if (answer == want) continue;
      if (wrong++ == 0) {
        *first = "range " + std::to_string(k) + " address " + std::to_string(a) + ": got " +
                 answer.country + "/" + answer.area + ", want " + want.country + "/" + want.area;
      }
    }
  }
  return wrong;
}

}  // namespace gazet
