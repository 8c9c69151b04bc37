/*
 * Decodes QQwry images in place: the texts it hands out are views into the image, so the image
 * must outlive them. decodeQqwryHeader has to accept the image first, because decodeQqwryEntryHead
 * reads the index entry without a bounds check. The head step yields the address range and the
 * location offset, following mode 1 once; decodeQqwryTexts takes that offset and reads country,
 * then area, since the area's position is known only after the country field. decodeQqwryEntry
 * chains the two and writes its result only when both succeed.
 */
#include "source/qqwry_format.h"

namespace gazet {
namespace {

constexpr uint8_t kModeLocationRedirect = 1;
constexpr uint8_t kModeTextRedirect = 2;
constexpr uint8_t kFirstVariantMode = 3;
constexpr uint8_t kLastVariantMode = 9;

bool readText(ByteSpan image, uint32_t pos, std::string_view* text) {
  size_t length = 0;
  if (!findTextEnd(image, pos, &length)) return false;
  *text = std::string_view(reinterpret_cast<const char*>(image.data() + pos), length);
  return true;
}

// A text, or a redirect to it (mode byte 2 and a u24 offset). `next`
// receives where the field after it begins.
bool readTextField(ByteSpan image, uint32_t pos, std::string_view* text, uint32_t* textOffset,
                   bool* redirected, uint32_t* next) {
  uint8_t first = 0;
  if (!readU8(image, pos, &first)) return false;
  *redirected = first == kModeTextRedirect;
  if (*redirected) {
    if (!readU24(image, pos + 1, textOffset)) return false;
    *next = pos + 4;
    // readText looks at no mode byte, so a redirect is followed once and a target that begins with
    // 2 is plain text.
    return readText(image, *textOffset, text);
  }
  *textOffset = pos;
  if (!readText(image, pos, text)) return false;
  *next = pos + uint32_t(text->size()) + 1;
  return true;
}

}  // namespace

bool decodeQqwryHeader(ByteSpan image, QqwryHeader* header) {
  if (image.size() < kQqwryMinimumSize) return false;
  uint32_t first = getU32(image.data());
  uint32_t last = getU32(image.data() + 4);
  if (last <= first) return false;
  if ((last - first) % kQqwryIndexEntrySize != 0) return false;
  // The size is at least 10 here, so the subtraction cannot go below zero. An image of 22 bytes
  // allows a last entry at 15 at most.
  if (last > image.size() - kQqwryIndexEntrySize) return false;
  header->firstIndexOffset = first;
  header->lastIndexOffset = last;
  // The last offset is where the final entry begins, hence the added one: offsets 8 and 15 give 7
  // / 7 + 1 = 2.
  header->entryCount = (last - first) / kQqwryIndexEntrySize + 1;
  return true;
}

EntryStatus decodeQqwryEntryHead(ByteSpan image, uint32_t entryOffset, QqwryEntryHead* head) {
  // The header check has placed the whole index inside the image.
  const uint8_t* entry = image.data() + entryOffset;
  head->start = getU32(entry);
  uint32_t recordOffset = getU24(entry + 4);
  // The end address and the mode byte.
  if (!fits(image, recordOffset, 5)) return EntryStatus::kDamaged;
  head->end = getU32(image.data() + recordOffset);
  uint32_t location = recordOffset + 4;
  uint8_t mode = image[location];
  if (mode >= kFirstVariantMode && mode <= kLastVariantMode) return EntryStatus::kVariant;
  head->sharedLocation = mode == kModeLocationRedirect;
  // The check of 5 bytes ended at the mode byte, so the offset needs its own. The target is not
  // tested here; decodeQqwryTexts fails when it lies outside the image.
  if (head->sharedLocation && !readU24(image, location + 1, &location)) {
    return EntryStatus::kDamaged;
  }
  head->locationOffset = location;
  return EntryStatus::kOk;
}

bool decodeQqwryTexts(ByteSpan image, uint32_t locationOffset, QqwryTexts* texts) {
  uint32_t areaField = 0;
  uint32_t afterArea = 0;
  return readTextField(image, locationOffset, &texts->country, &texts->countryOffset,
                       &texts->countryRedirected, &areaField) &&
         readTextField(image, areaField, &texts->area, &texts->areaOffset, &texts->areaRedirected,
                       &afterArea);
}

EntryStatus decodeQqwryEntry(ByteSpan image, uint32_t entryOffset, QqwryEntry* entry) {
  QqwryEntryHead head;
  EntryStatus status = decodeQqwryEntryHead(image, entryOffset, &head);
  if (status != EntryStatus::kOk) return status;
  QqwryTexts texts;
  if (!decodeQqwryTexts(image, head.locationOffset, &texts)) return EntryStatus::kDamaged;
  *entry = {head.start, head.end, texts.country, texts.area};
  return EntryStatus::kOk;
}

}  // namespace gazet
