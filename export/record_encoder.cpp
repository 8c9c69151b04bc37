#include "export/record_encoder.h"

#include "gazetfmt/gazet_format.h"

namespace gazet {
namespace {

// Stores one text part at the end of the area: nothing for the empty text,
// the text and its terminator at its first use, else a reference to it.
TextForm placeText(RecordEncoder& e, uint32_t textId) {
  TextEntry& entry = e.model.texts.entries[textId];
  if (entry.text.empty()) return TextForm::kEmpty;
  Bytes& out = e.area.bytes;
  if (entry.outputOffset == -1) {
    entry.outputOffset = int32_t(e.area.size());
    out.insert(out.end(), entry.text.begin(), entry.text.end());
    out.push_back(0);
    return TextForm::kInline;
  }
  appendU24(out, uint32_t(entry.outputOffset));
  return TextForm::kRef;
}

uint8_t completeKind(TextForm country, TextForm area) {
  using F = TextForm;
  if (country == F::kInline) return area == F::kInline ? kInlineInline : area == F::kRef ? kInlineRef : kInlineEmpty;
  if (country == F::kRef) return area == F::kInline ? kRefInline : area == F::kRef ? kRefRef : kRefEmpty;
  if (area == F::kInline) return kEmptyInline;
  if (area == F::kRef) return kEmptyRef;
  return kUnknown;  // two empty texts are the empty location
}

// Kinds 10 to 12 store the area text, 13 to 15 the country text.
uint8_t inheritingKind(TextForm stored, bool storesArea) {
  uint8_t first = storesArea ? kSpanInline : kInlineSpan;
  return uint8_t(first + (stored == TextForm::kInline ? 0 : stored == TextForm::kRef ? 1 : 2));
}

}  // namespace

void encodeRecord(RecordEncoder& e, EncodedRecord* record, uint8_t spanFlag, bool inherits,
                  const EncodedRecord* span) {
  Bytes& out = e.area.bytes;
  const size_t head = out.size();
  record->offset = uint32_t(e.area.size());
  const uint32_t length = record->end - record->start;
  const uint8_t width = lengthWidthFor(length);
  out.resize(head + 1 + width);
  putUVar(out.data() + head + 1, length, width);

  uint8_t kind = kUnknown;
  if (record->locationId != e.emptyLocationId) {
    LocationEntry& location = e.model.locations.entries[record->locationId];
    if (location.outputOffset != -1 && location.outputFlag == 0) {
      // Stored before as a complete record: point at it.
      kind = kRecordRef;
      appendU24(out, uint32_t(location.outputOffset));
    } else {
      location.outputOffset = int32_t(record->offset);
      location.outputFlag = inherits ? 1 : 0;
      if (inherits && record->countryId == span->countryId) {
        kind = inheritingKind(placeText(e, record->areaId), true);
      } else if (inherits) {
        kind = inheritingKind(placeText(e, record->countryId), false);
      } else {
        TextForm country = placeText(e, record->countryId);
        kind = completeKind(country, placeText(e, record->areaId));
      }
    }
  }
  out[head] = RecordHead{kind, spanFlag, width}.pack();
  record->size = uint32_t(out.size() - head);
}

}  // namespace gazet
