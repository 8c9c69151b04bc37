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

// One text of a location part on its way into the pool: its id when a
// redirect to it was met before, else the text as the pool keeps it
// (trimmed, the discard text made empty) and its hash.
struct PendingText {
  std::string_view text;
  uint64_t hash = 0;
  uint32_t offset = 0;  // where the text begins in the file
  uint32_t id = 0;
  bool redirected = false;
  bool known = false;  // `id` holds the text's id already
};

// What the walk reads of an entry a few entries before it turns to it.
// The hash slots the entry will look at are scattered over megabytes, and
// the walk's other tables push them out of the cache between two visits:
// reading ahead asks for them early, so that they have arrived when the
// entry's turn comes. Nothing here changes the model; errors wait for their
// entry's turn, so that they are told in file order.
struct EntryAhead {
  QqwryEntryHead head;
  EntryStatus status = EntryStatus::kOk;
  bool textsRead = false;  // the record's own location part: texts below
  bool textsDamaged = false;
  PendingText country;
  PendingText area;
};

// Entries read ahead: enough to cover a cache miss with the work of the
// entries in between.
constexpr uint32_t kEntriesAhead = 8;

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
  void readAhead(uint32_t entryOffset, EntryAhead* ahead) const;
  PendingText prepareText(std::string_view text, uint32_t offset, bool redirected) const;
  bool readEntry(const EntryAhead& ahead, Location* location);
  bool locate(const EntryAhead& ahead, Location* location);
  bool textId(const PendingText& pending, uint32_t* id);
  bool addRange(const QqwryEntryHead& head, const Location& location);

  ByteSpan bytes_;
  const std::string& inputPath_;
  std::string_view discardText_;
  Model* model_;
  OffsetMemo<Location> sharedLocations_;
  OffsetMemo<uint32_t> sharedTexts_;
  uint32_t prevEnd_ = 0;  // the end of the last entry's range
  uint32_t merges_ = 0;   // entries whose range extended the one before
};

// Decodes the entry's head and, for a location part of its own, its texts,
// and asks for the memo and pool slots its turn will look at.
void Walker::readAhead(uint32_t entryOffset, EntryAhead* ahead) const {
  ahead->status = decodeQqwryEntryHead(bytes_, entryOffset, &ahead->head);
  ahead->textsRead = false;
  if (ahead->status != EntryStatus::kOk) return;
  const QqwryEntryHead& head = ahead->head;
  if (head.sharedLocation) {
    sharedLocations_.prefetch(head.locationOffset);
    return;
  }
  QqwryTexts texts;
  ahead->textsRead = true;
  ahead->textsDamaged = !decodeQqwryTexts(bytes_, head.locationOffset, &texts);
  if (ahead->textsDamaged) return;
  ahead->country = prepareText(texts.country, texts.countryOffset, texts.countryRedirected);
  ahead->area = prepareText(texts.area, texts.areaOffset, texts.areaRedirected);
}

// The text's id when a redirect to it was met before; otherwise the text as
// the pool keeps it, its hash, and its pool slot on its way into the cache.
PendingText Walker::prepareText(std::string_view text, uint32_t offset, bool redirected) const {
  PendingText pending;
  pending.offset = offset;
  pending.redirected = redirected;
  if (redirected) {
    if (const uint32_t* known = sharedTexts_.find(offset)) {
      pending.id = *known;
      pending.known = true;
      return pending;
    }
  }
  text = trimSpaces(text);
  if (!discardText_.empty() && text == discardText_) text = std::string_view();
  pending.text = text;
  pending.hash = hashText(text);
  model_->texts.index.prefetch(pending.hash);
  return pending;
}

// Interns a prepared text. False when the text is new and the pool's 32-bit
// byte count cannot take it. Each text of a real file is stored once, so
// its texts add up to less than the file; only redirects into the middle of
// other texts can add up to more, and a file of a megabyte could then ask
// for gigabytes.
bool Walker::textId(const PendingText& pending, uint32_t* id) {
  if (pending.known) {
    *id = pending.id;
    return true;
  }
  // An entry after the preparing one, or the country of this one, may have
  // met the redirect since.
  if (pending.redirected) {
    if (const uint32_t* known = sharedTexts_.find(pending.offset)) {
      *id = *known;
      return true;
    }
  }
  TextPool& pool = model_->texts;
  if (uint64_t(pool.totalBytes) + pending.text.size() + 1 > UINT32_MAX &&
      findText(pool, pending.text) == IdIndex::kNone) {
    return false;
  }
  *id = internHashedText(pool, pending.text, pending.hash);
  if (pending.redirected) sharedTexts_.insert(pending.offset, *id);
  return true;
}

// The ids of the entry's texts and location, interned country first, then
// area, then the pair. False (with the message printed) when a text leaves
// the image or the pool cannot count it.
bool Walker::locate(const EntryAhead& ahead, Location* location) {
  const QqwryEntryHead& head = ahead.head;
  EntryAhead shared;
  const EntryAhead* texts = &ahead;
  if (head.sharedLocation) {
    if (const Location* known = sharedLocations_.find(head.locationOffset)) {
      *location = *known;
      return true;
    }
    // The first visit of a shared part reads its texts only now.
    QqwryTexts decoded;
    shared.textsDamaged = !decodeQqwryTexts(bytes_, head.locationOffset, &decoded);
    if (!shared.textsDamaged) {
      shared.country =
          prepareText(decoded.country, decoded.countryOffset, decoded.countryRedirected);
      shared.area = prepareText(decoded.area, decoded.areaOffset, decoded.areaRedirected);
    }
    texts = &shared;
  }
  uint32_t countryId = 0;
  uint32_t areaId = 0;
  const size_t textsBefore = model_->texts.entries.size();
  if (texts->textsDamaged || !textId(texts->country, &countryId) ||
      !textId(texts->area, &areaId)) {
    printDamagedInput(inputPath_);
    return false;
  }
  // A pair with a text new to the pool is new itself.
  location->locationId = model_->texts.entries.size() != textsBefore
                             ? addNewLocation(model_->locations, countryId, areaId)
                             : internLocation(model_->locations, countryId, areaId);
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
bool Walker::readEntry(const EntryAhead& ahead, Location* location) {
  switch (ahead.status) {
    case EntryStatus::kOk:
      break;
    case EntryStatus::kVariant:
      printVariant(inputPath_);
      return false;
    case EntryStatus::kDamaged:
      printDamagedInput(inputPath_);
      return false;
  }
  return locate(ahead, location);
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
  const uint32_t count = header.entryCount;
  EntryAhead ring[kEntriesAhead];
  for (uint32_t i = 0; i < count && i < kEntriesAhead; ++i) {
    readAhead(header.entryOffset(i), &ring[i]);
  }
  for (uint32_t i = 0; i < count; ++i) {
    EntryAhead& ahead = ring[i % kEntriesAhead];
    Location location;
    if (!readEntry(ahead, &location) || !addRange(ahead.head, location)) return false;
    if (count - i > kEntriesAhead) readAhead(header.entryOffset(i + kEntriesAhead), &ahead);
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
