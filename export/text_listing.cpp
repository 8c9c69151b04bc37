#include "export/text_listing.h"

#include <array>
#include <charconv>
#include <cstring>
#include <memory>

#include "common/console.h"
#include "common/file_output.h"

namespace gazet {
namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr size_t kLineEndSize = 2;

// The decimal text of every octet value with a dot after it, so that an
// address is four table stores instead of four rounds of division.
struct OctetText {
  char text[4];    // the digits, then "."
  uint8_t digits;  // 1 to 3
};

constexpr std::array<OctetText, 256> makeOctetTexts() {
  std::array<OctetText, 256> table{};
  for (unsigned v = 0; v < 256; ++v) {
    OctetText& t = table[v];
    if (v >= 100) t.text[t.digits++] = char('0' + v / 100);
    if (v >= 10) t.text[t.digits++] = char('0' + v / 10 % 10);
    t.text[t.digits++] = char('0' + v % 10);
    t.text[t.digits] = '.';
  }
  return table;
}
constexpr std::array<OctetText, 256> kOctetTexts = makeOctetTexts();

size_t dottedAddressSize(uint32_t address) {
  return 3 + kOctetTexts[address >> 24].digits + kOctetTexts[(address >> 16) & 0xFF].digits +
         kOctetTexts[(address >> 8) & 0xFF].digits + kOctetTexts[address & 0xFF].digits;
}

// Writes the dotted form of `address`. The last octet is stored whole too:
// its spare bytes land on the rest of the line (at least a TAB, a TAB and
// CR LF follow every address), which is written over them.
char* putAddress(char* out, uint32_t address) {
  for (int shift = 24; shift > 0; shift -= 8) {
    const OctetText& t = kOctetTexts[(address >> shift) & 0xFF];
    std::memcpy(out, t.text, 4);
    out += t.digits + 1;
  }
  const OctetText& last = kOctetTexts[address & 0xFF];
  std::memcpy(out, last.text, 4);
  return out + last.digits;
}

std::string_view textOf(const Model& model, uint32_t id) { return model.texts.entries[id].text; }

// The listing's size in bytes, so that it is built in a buffer of its final
// size.
size_t listingSize(const Model& model) {
  size_t size = std::to_string(model.ranges.records.size()).size() + kLineEndSize;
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
    out = putAddress(out, r.start);
    *out++ = '\t';
    out = putAddress(out, r.end);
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
