#include "export/text_listing.h"

#include <charconv>
#include <cstring>
#include <type_traits>

#include "common/address6_text.h"
#include "common/dotted_format.h"
#include "common/file_output.h"
#include "common/huge_page_allocator.h"

namespace gazet {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
// The listing is produced in pieces of about this size and streamed to the
// file, so that a 30 MB listing never sits in memory whole. The piece takes
// one huge page (common/huge_pages.h) instead of 256 faults of its own.
constexpr size_t kChunkSize = 1 << 20;

// The address form of each model's lines, with the room it needs: dotted
// quads for IPv4, RFC 5952 for IPv6.
char* putAddress(char* out, uint32_t address) { return appendDottedAddress(out, address); }
char* putAddress(char* out, Address6 address) { return out + formatAddress6(address, out); }
template <typename ModelType>
constexpr size_t kAddressRoom = std::is_same_v<ModelType, Model> ? kDottedAddressRoom : kAddress6TextSize;

class ChunkedOutput {
 public:
  explicit ChunkedOutput(FileReplacement& file) : file_(file), buf_(kChunkSize) {}

  // Room for `size` bytes at the returned position; flushes first if needed.
  char* room(size_t size) {
    if (buf_.size() - used_ < size) {
      flush();
      if (buf_.size() < size) buf_.resize(size);
    }
    return buf_.data() + used_;
  }
  void advance(char* end) { used_ = size_t(end - buf_.data()); }
  void flush() {
    file_.append(ByteSpan(reinterpret_cast<const uint8_t*>(buf_.data()), used_));
    used_ = 0;
  }

 private:
  FileReplacement& file_;
  HugePageVector<char> buf_;
  size_t used_ = 0;
};

char* put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// Whether any text holds a byte that would split a row: the field
// separator or a line end. The arena lays texts one after another, so the
// texts are looked at as the few long spans they make, every byte without a
// branch, which the compiler turns into vector steps.
bool anyTextSplitsRows(const InternedTexts& pool) {
  uint8_t found = 0;
  auto scan = [&found](const char* begin, const char* end) {
    for (const char* p = begin; p != end; ++p) found |= uint8_t((*p == '\t') | (*p == '\r') | (*p == '\n'));
  };
  const char* begin = nullptr;
  const char* end = nullptr;
  for (const TextEntry& e : pool.entries) {
    if (e.text.data() != end) {
      scan(begin, end);
      begin = e.text.data();
    }
    end = e.text.data() + e.text.size();
  }
  scan(begin, end);
  return found != 0;
}

// A text as its bytes, but TAB, CR and LF as \t, \r and \n. A backslash
// stays as it is: in GBK it may be the second byte of a character.
char* putEscaped(char* out, std::string_view text) {
  for (char c : text) {
    char escape = c == '\t' ? 't' : c == '\r' ? 'r' : c == '\n' ? 'n' : 0;
    if (escape != 0) {
      *out++ = '\\';
      c = escape;
    }
    *out++ = c;
  }
  return out;
}

// `kEscaped`: some text holds a byte that splits rows, and every text is
// written escaped; real data has none, and its texts are copied whole.
template <bool kEscaped, typename ModelType>
OutputResult streamListing(const ModelType& model, FileReplacement& file) {
  constexpr size_t kGrowth = kEscaped ? 2 : 1;  // an escaped text is at most twice its bytes
  // A line's size apart from its texts: two addresses (with their scratch
  // room), three TABs and the line end.
  constexpr size_t kLineFrame = 2 * kAddressRoom<ModelType> + 3 + kLineEnd.size();
  ChunkedOutput out(file);
  char* p = out.room(32);
  p = std::to_chars(p, p + 32, model.ranges.records.size()).ptr;
  out.advance(put(p, kLineEnd));
  const auto& records = model.ranges.records;
  for (size_t k = 0; k < records.size(); ++k) {
    if constexpr (std::is_same_v<ModelType, Model>) prefetchPlaceAhead(model, records.data(), records.size(), k);
    const auto& r = records[k];
    if (!hasPlace(r)) continue;
    const LocationEntry& location = model.locations.entries[r.locationId];
    std::string_view country = model.texts.entries[location.countryId].text;
    std::string_view area = model.texts.entries[location.areaId].text;
    p = out.room(kLineFrame + kGrowth * (country.size() + area.size()));
    p = putAddress(p, r.start);
    *p++ = '\t';
    p = putAddress(p, r.end);
    *p++ = '\t';
    p = kEscaped ? putEscaped(p, country) : put(p, country);
    *p++ = '\t';
    p = kEscaped ? putEscaped(p, area) : put(p, area);
    out.advance(put(p, kLineEnd));
  }
  out.flush();
  return file.commit();
}

template <typename ModelType>
WriteOutcome writeListing(const ModelType& model, const std::string& outputPath) {
  FileReplacement file(outputPath);
  OutputResult result = file.begin();
  if (result.ok()) {
    result = anyTextSplitsRows(model.texts) ? streamListing<true>(model, file)
                                            : streamListing<false>(model, file);
  }
  return outcomeOf(outputPath, result, file.written());
}

}  // namespace

WriteOutcome writeTextListing(const Model& model, const std::string& outputPath) {
  return writeListing(model, outputPath);
}

WriteOutcome writeTextListing6(const Model6& model, const std::string& outputPath) {
  return writeListing(model, outputPath);
}

}  // namespace gazet
