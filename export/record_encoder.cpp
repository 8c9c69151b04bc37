#include "export/record_encoder.h"

#include "gazetfmt/gazet_format.h"
#include "gazetfmt/record_appender.h"

namespace gazet {
namespace {

// Stores one text part of the record: nothing for the empty text, the text
// and its terminator at its first use, else a reference to it.
TextForm placeText(Model& model, RecordAppender<HugePageBytes>& record, uint32_t textId) {
  TextEntry& entry = model.texts.entries[textId];
  if (entry.text.empty()) return TextForm::kEmpty;
  if (entry.outputOffset == -1) {
    entry.outputOffset = int32_t(record.inlineText(entry.text));
    return TextForm::kInline;
  }
  record.reference(uint32_t(entry.outputOffset));
  return TextForm::kRef;
}

}  // namespace

void encodeRecord(RecordEncoder& e, EncodedRecord* record, uint8_t spanFlag, bool inherits,
                  const EncodedRecord* span) {
  RecordAppender out(e.area.bytes, e.area.base, spanFlag, record->end - record->start);
  record->offset = out.offset();

  uint8_t kind = kUnknown;
  if (record->locationId != e.emptyLocationId) {
    LocationEntry& location = e.model.locations.entries[record->locationId];
    if (location.outputOffset != -1 && location.outputFlag == 0) {
      // Stored before as a complete record: point at it.
      kind = kRecordRef;
      out.reference(uint32_t(location.outputOffset));
    } else {
      location.outputOffset = int32_t(record->offset);
      location.outputFlag = inherits ? 1 : 0;
      if (inherits && record->countryId == span->countryId) {
        kind = kindFor(TextForm::kSpan, placeText(e.model, out, record->areaId));
      } else if (inherits) {
        kind = kindFor(placeText(e.model, out, record->countryId), TextForm::kSpan);
      } else {
        TextForm country = placeText(e.model, out, record->countryId);
        kind = kindFor(country, placeText(e.model, out, record->areaId));
      }
    }
  }
  record->size = out.finish(kind);
}

}  // namespace gazet
