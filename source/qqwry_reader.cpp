#include "source/qqwry_reader.h"

#include "source/offset_memo.h"
#include "source/qqwry_format.h"
#include "source/range_walk.h"

namespace gazet {
namespace {

// One walk's working state. The two memos remember, by file offset, what a
// shared location part and a redirected text were made into: a later entry
// that leads to the same offset gets the same ids without decoding, hashing
// or comparing again, and since the first visit interned everything, the
// model grows exactly as if each entry had been decoded in full.
class Walker {
 public:
  Walker(ByteSpan bytes, std::string_view discardText, Model* model)
      : bytes_(bytes), model_(model), walk_(model, discardText, 1) {}

  // The status of the walk, and on kDamaged the check that failed.
  SourceStatus run(const char** detail);
  uint32_t discardMatches() const { return walk_.discardMatches(); }

 private:
  void reserveRoom(uint32_t entryCount);
  SourceStatus readEntry(uint32_t entryOffset, QqwryEntryHead* head, WalkPlace* place);
  bool locate(const QqwryEntryHead& head, WalkPlace* place);
  bool textId(std::string_view text, uint32_t offset, bool redirected, uint32_t* id);

  ByteSpan bytes_;
  Model* model_;
  RangeWalk<Model> walk_;
  OffsetMemo<WalkPlace> sharedLocations_;
  OffsetMemo<uint32_t> sharedTexts_;
};

bool Walker::textId(std::string_view text, uint32_t offset, bool redirected, uint32_t* id) {
  if (redirected) {
    if (const uint32_t* known = sharedTexts_.find(offset)) {
      *id = *known;
      return true;
    }
  }
  if (!walk_.textId(text, id)) return false;
  if (redirected) sharedTexts_.insert(offset, *id);
  return true;
}

// The ids of the entry's texts and location, interned country first, then
// area, then the pair. False when a text leaves the image or the pool
// cannot count it.
bool Walker::locate(const QqwryEntryHead& head, WalkPlace* place) {
  if (head.sharedLocation) {
    if (const WalkPlace* known = sharedLocations_.find(head.locationOffset)) {
      *place = *known;
      return true;
    }
  }
  QqwryTexts texts;
  uint32_t countryId = 0;
  uint32_t areaId = 0;
  if (!decodeQqwryTexts(bytes_, head.locationOffset, &texts) ||
      !textId(texts.country, texts.countryOffset, texts.countryRedirected, &countryId) ||
      !textId(texts.area, texts.areaOffset, texts.areaRedirected, &areaId)) {
    return false;
  }
  *place = walk_.place(countryId, areaId);
  if (head.sharedLocation) sharedLocations_.insert(head.locationOffset, *place);
  return true;
}

// Room for what a walk over `entryCount` entries adds. The header check
// bounds the count by the file's size. An entry adds at most one record (and
// a gap before it); real files have far fewer texts and locations than
// entries, and a table that outgrows its room still grows. Room that stays
// unused costs address space, not memory.
void Walker::reserveRoom(uint32_t entryCount) {
  model_->ranges.records.reserve(entryCount);
  model_->texts.entries.reserve(size_t(entryCount) + 1);
  model_->locations.entries.reserve(size_t(entryCount) + 1);
  // Real files have about one new text and one new location per four
  // entries: starting the indexes there spares most of their growth.
  model_->texts.index.reserve(entryCount / 4);
  model_->locations.index.reserve(entryCount / 4);
}

// The entry's range and the ids of its location.
SourceStatus Walker::readEntry(uint32_t entryOffset, QqwryEntryHead* head, WalkPlace* place) {
  switch (decodeQqwryEntryHead(bytes_, entryOffset, head)) {
    case EntryStatus::kOk:
      break;
    case EntryStatus::kVariant:
      return SourceStatus::kVariant;
    case EntryStatus::kDamaged:
      return SourceStatus::kDamaged;
  }
  return locate(*head, place) ? SourceStatus::kRead : SourceStatus::kDamaged;
}

SourceStatus Walker::run(const char** detail) {
  QqwryHeader header;
  if (!decodeQqwryHeader(bytes_, &header)) {
    *detail = "header";
    return SourceStatus::kDamaged;
  }
  reserveRoom(header.entryCount);
  for (uint32_t i = 0; i < header.entryCount; ++i) {
    QqwryEntryHead head;
    WalkPlace place;
    const SourceStatus status = readEntry(header.entryOffset(i), &head, &place);
    if (status != SourceStatus::kRead) {
      *detail = "an entry that leaves the file";
      return status;
    }
    if (walk_.add(head.start, head.end, place) != WalkStep::kAdded) return SourceStatus::kOutOfOrder;
  }
  walk_.finish();
  return SourceStatus::kRead;
}

}  // namespace

SourceOutcome readQqwry(ByteSpan bytes, const std::string& inputPath, std::string_view discardText,
                        Model* model) {
  Walker walker(bytes, discardText, model);
  SourceOutcome outcome;
  outcome.path = inputPath;
  outcome.status = walker.run(&outcome.detail);
  if (outcome.status != SourceStatus::kDamaged) outcome.detail = "";
  outcome.validCount = model->ranges.validCount;
  outcome.discardMatches = walker.discardMatches();
  return outcome;
}

}  // namespace gazet
