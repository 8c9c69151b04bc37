// Encodes one record of the gazet.dat record area: chooses its kind, stores
// each text inline at its first use and as a reference afterwards, and keeps
// the placement state in the model's text and location entries.
#pragma once

#include <cstdint>

#include "export/encoded_gazet.h"
#include "source/model.h"

namespace gazet {

// One record of the record area, span or detail.
struct EncodedRecord {
  uint32_t start = 0;       // first address of the range
  uint32_t end = 0;         // last address, inclusive
  uint32_t locationId = 0;  // LocationTable id
  uint32_t countryId = 0;   // InternedTexts id of the country text
  uint32_t areaId = 0;      // InternedTexts id of the area text
  uint32_t offset = 0;      // area offset of the head byte (set by encodeRecord)
  uint32_t size = 0;        // bytes in the record area (set by encodeRecord)
};

// What every call of encodeRecord shares.
struct RecordEncoder {
  Model& model;
  RecordArea& area;
  uint32_t emptyLocationId;  // internEmptyLocation(model): encoded as kind 9
};

// Appends `record` to the area; sets its offset and size. `spanFlag` is 1
// for span records. When `inherits` is set, `span` is the span record that
// covers the range and the record leaves out the text it shares with it.
// Every reference points at bytes already in the area: nothing is patched
// later.
void encodeRecord(RecordEncoder& encoder, EncodedRecord* record, uint8_t spanFlag, bool inherits,
                  const EncodedRecord* span);

}  // namespace gazet
