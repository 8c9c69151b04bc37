#include "export/text_listing.h"

#include <charconv>
#include <cstring>
#include <memory>

#include "common/console.h"
#include "common/dotted_address.h"
#include "common/file_output.h"

namespace gazet {
namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr size_t kLineEndSize = 2;

size_t decimalDigits(uint64_t value) {
  size_t digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

size_t dottedAddressSize(uint32_t address) {
  size_t size = 3;  // the dots
  for (int shift = 24; shift >= 0; shift -= 8) size += decimalDigits((address >> shift) & 0xFF);
  return size;
}

std::string_view textOf(const Model& model, uint32_t id) { return model.texts.entries[id].text; }

// The listing's size in bytes, so that it is built in a buffer of its final
// size.
size_t listingSize(const Model& model) {
  size_t size = decimalDigits(model.ranges.records.size()) + kLineEndSize;
  for (const RangeRecord& r : model.ranges.records) {
    if (!hasPlace(r)) continue;
    size += dottedAddressSize(r.start) + dottedAddressSize(r.end) + 3 +
            textOf(model, r.countryId).size() + textOf(model, r.areaId).size() + kLineEndSize;
  }
  return size;
}

char* put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

}  // namespace

WriteOutcome writeTextListing(const Model& model, const std::string& outputPath) {
  const size_t size = listingSize(model);
  // Every byte is written below; the buffer need not be cleared first.
  auto listing = std::make_unique_for_overwrite<char[]>(size);
  char* out = listing.get();
  out = std::to_chars(out, listing.get() + size, model.ranges.records.size()).ptr;
  out = put(out, kLineEnd);
  for (const RangeRecord& r : model.ranges.records) {
    if (!hasPlace(r)) continue;
    out = appendDottedAddress(out, r.start);
    *out++ = '\t';
    out = appendDottedAddress(out, r.end);
    *out++ = '\t';
    out = put(out, textOf(model, r.countryId));
    *out++ = '\t';
    out = put(out, textOf(model, r.areaId));
    out = put(out, kLineEnd);
  }
  ByteSpan bytes(reinterpret_cast<const uint8_t*>(listing.get()), size);
  OutputResult result = writeWholeFile(outputPath, bytes);
  switch (result.status) {
    case OutputStatus::kOk:
      return {true, true};
    case OutputStatus::kCannotCreate:
      ConsoleLine().text("无法生成").raw(outputPath).end();
      return {false, true};
    case OutputStatus::kCannotWrite:
      printWriteFailure(outputPath, result);
      return {false, true};
  }
  return {false, true};
}

}  // namespace gazet
