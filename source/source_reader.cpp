#include "source/source_reader.h"

#include "common/console.h"
#include "source/offset_memo.h"
#include "source/qqwry_format.h"

namespace gazet {
namespace {

constexpr uint32_t kTopAddress = 0xFFFFFFFF;

void printVariant(const std::string& inputPath) {
  ConsoleLine().raw(inputPath).text("可能是一种qqwry.dat变种格式,不被本程序支持.").end();
}

void printOutOfOrder() { printLine("QQwry.dat有逻辑错误,请确保生成它的程序没有问题."); }

// One walk's working state. The two memos remember, by file offset, what a
// shared location part and a redirected text were made into: a later entry
// that leads to the same offset gets the same ids without decoding, hashing
// or comparing again, and since the first visit interned everything, the
// model grows exactly as if each entry had been decoded in full.
class Walker {
 public:
  Walker(ByteSpan bytes, const std::string& inputPath, std::string_view discardText, Model* model)
      : bytes_(bytes), inputPath_(inputPath), discardText_(discardText), model_(model) {}

  bool run();

 private:
  struct Location {
    uint32_t locationId = 0;
    bool isEmpty = false;  // both texts empty
  };

  void reserveRoom(uint32_t entryCount);
  bool readEntry(uint32_t entryOffset, QqwryEntryHead* head, Location* location);
  bool locate(const QqwryEntryHead& head, Location* location);
  bool addRange(const QqwryEntryHead& head, const Location& location);
  bool textId(std::string_view text, uint32_t offset, bool redirected, uint32_t* id);

  ByteSpan bytes_;
  const std::string& inputPath_;
  std::string_view discardText_;
  Model* model_;
  OffsetMemo<Location> sharedLocations_;
  OffsetMemo<uint32_t> sharedTexts_;
  uint32_t prevEnd_ = 0;  // the end of the last entry's range
  uint32_t merges_ = 0;   // entries whose range extended the one before
};

// False when the text is new and the pool's 32-bit byte count cannot take
// it. Each text of a real file is stored once, so its texts add up to less
// than the file; only redirects into the middle of other texts can add up to
// more, and a file of a megabyte could then ask for gigabytes.
bool Walker::textId(std::string_view text, uint32_t offset, bool redirected, uint32_t* id) {
  if (redirected) {
    if (const uint32_t* known = sharedTexts_.find(offset)) {
      *id = *known;
      return true;
    }
  }
  text = trimSpaces(text);
  if (!discardText_.empty() && text == discardText_) text = std::string_view();
  TextPool& pool = model_->texts;
  if (uint64_t(pool.totalBytes) + text.size() + 1 > UINT32_MAX &&
      findText(pool, text) == IdIndex::kNone) {
    return false;
  }
  *id = internText(pool, text);
  if (redirected) sharedTexts_.insert(offset, *id);
  return true;
}

// The ids of the entry's texts and location, interned country first, then
// area, then the pair. False (with the message printed) when a text leaves
// the image or the pool cannot count it.
bool Walker::locate(const QqwryEntryHead& head, Location* location) {
  if (head.sharedLocation) {
    if (const Location* known = sharedLocations_.find(head.locationOffset)) {
      *location = *known;
      return true;
    }
  }
  QqwryTexts texts;
  uint32_t countryId = 0;
  uint32_t areaId = 0;
  if (!decodeQqwryTexts(bytes_, head.locationOffset, &texts) ||
      !textId(texts.country, texts.countryOffset, texts.countryRedirected, &countryId) ||
      !textId(texts.area, texts.areaOffset, texts.areaRedirected, &areaId)) {
    printDamagedInput(inputPath_);
    return false;
  }
  location->locationId = internLocation(model_->locations, countryId, areaId);
  const auto& pool = model_->texts.entries;
  location->isEmpty = pool[countryId].text.empty() && pool[areaId].text.empty();
  if (head.sharedLocation) sharedLocations_.insert(head.locationOffset, *location);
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

// The entry's range and the ids of its location. False (with the message
// printed) for an entry of a variant format or one that leaves the image.
bool Walker::readEntry(uint32_t entryOffset, QqwryEntryHead* head, Location* location) {
  switch (decodeQqwryEntryHead(bytes_, entryOffset, head)) {
    case EntryStatus::kOk:
      break;
    case EntryStatus::kVariant:
      printVariant(inputPath_);
      return false;
    case EntryStatus::kDamaged:
      printDamagedInput(inputPath_);
      return false;
  }
  return locate(*head, location);
}

// Adds the entry's range behind the ranges so far: a gap before it becomes
// a range of the empty location, and a range that continues the last one
// with the same location extends it. False (with the message printed) when
// the range is inverted or does not lie above the last one.
bool Walker::addRange(const QqwryEntryHead& head, const Location& location) {
  auto& records = model_->ranges.records;
  // The first entry is held to its own bounds too: an inverted first range
  // would leave the table unsorted.
  if (head.start > head.end || (!records.empty() && records.back().end >= head.start)) {
    printOutOfOrder();
    return false;
  }
  if (prevEnd_ != kTopAddress && head.start > prevEnd_ + 1) {
    uint32_t countryId = internText(model_->texts, std::string_view());
    uint32_t areaId = internText(model_->texts, std::string_view());
    uint32_t empty = internLocation(model_->locations, countryId, areaId);
    records.push_back(RangeRecord{prevEnd_ + 1, head.start - 1, empty, true});
  }
  prevEnd_ = head.end;
  if (!records.empty() && records.back().locationId == location.locationId &&
      records.back().end == head.start - 1) {
    records.back().end = head.end;
    ++merges_;
  } else {
    records.push_back(RangeRecord{head.start, head.end, location.locationId, location.isEmpty});
  }
  return true;
}

bool Walker::run() {
  QqwryHeader header;
  if (!decodeQqwryHeader(bytes_, &header)) {
    printDamagedInput(inputPath_);
    return false;
  }
  reserveRoom(header.entryCount);
  for (uint32_t i = 0; i < header.entryCount; ++i) {
    QqwryEntryHead head;
    Location location;
    if (!readEntry(header.entryOffset(i), &head, &location) || !addRange(head, location)) {
      return false;
    }
  }
  model_->ranges.validCount = header.entryCount - merges_;
  ConsoleLine().text("共有").number(model_->ranges.validCount).text("条有效数据").end();
  return true;
}

}  // namespace

std::string_view trimSpaces(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::string_view();
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

bool readSource(SourceImage& image, const std::string& inputPath, std::string_view discardText,
                Model* model) {
  bool ok = Walker(image.bytes(), inputPath, discardText, model).run();
  releaseSourceImage(&image);
  return ok;
}

}  // namespace gazet
