// A small model made from the input, written as gazet.dat in memory (plain
// and packed) by the export and loaded by the library: every range must
// answer with its own texts at its start, its end and inside, an empty range
// with the unknown location, and the addresses above the last range with the
// unknown location too. Any other answer, or a file the library turns down,
// is a fault of the writer or the reader.
//
// The model is built as the walk builds one: texts from a small set so that
// texts and locations repeat (the empty text, texts that differ by a space,
// two-byte GBK texts, one longer than the lookup's 1023-byte copies), ranges
// of every length width, gap records, equal neighbours merged unless the
// input asks to keep them apart.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "export/gazet_builder.h"
#include "export/gazet_writer.h"
#include "fuzz/fuzz_support.h"
#include "gazetfmt/gazet_view.h"
#include "library/data_image.h"
#include "library/loaded_data.h"
#include "library/table_checks.h"
#include "source/model.h"
#include "tests/kit/model_builder.h"
#include "tests/kit/owned_copy.h"
#include "tests/kit/reference_text.h"

namespace gazet {
namespace {

using fuzz::require;

constexpr uint32_t kTopAddress = 0xFFFFFFFF;
constexpr size_t kMaxRanges = 64;

// Lengths of every width, and their edges: end - start.
uint32_t lengthChoice(unsigned i, FuzzedDataProvider& in) {
  static const uint32_t kLengths[] = {0, 0xFF, 0x100, 0xFFFF, 0x10000, 0xFFFFFF, 0x1000000};
  if (i % 8 < 7) return kLengths[i % 8];
  return in.ConsumeIntegral<uint16_t>();
}

Model makeModel(FuzzedDataProvider& in) {
  const uint8_t flags = in.ConsumeIntegral<uint8_t>();
  ModelBuilder maker((flags & 1) == 0);
  uint64_t next = 0;
  switch ((flags >> 1) & 3) {
    case 0: next = 0; break;
    case 1: next = 1; break;
    case 2: next = in.ConsumeIntegral<uint16_t>(); break;
    default: next = in.ConsumeIntegral<uint32_t>(); break;
  }
  const bool reachTop = (flags & 8) != 0;
  const size_t count = in.ConsumeIntegralInRange<size_t>(0, kMaxRanges);
  for (size_t i = 0; i < count && next <= kTopAddress; ++i) {
    const uint8_t shape = in.ConsumeIntegral<uint8_t>();
    const uint8_t texts = in.ConsumeIntegral<uint8_t>();
    if (shape & 0x80) {  // a gap record before the range, as the walk fills holes
      uint64_t gapEnd = std::min<uint64_t>(next + lengthChoice(shape >> 3, in), kTopAddress);
      maker.range(uint32_t(next), uint32_t(gapEnd), "", "");
      next = gapEnd + 1;
      if (next > kTopAddress) break;
    }
    uint64_t end = std::min<uint64_t>(next + lengthChoice(shape, in), kTopAddress);
    if (reachTop && (i + 1 == count || in.remaining_bytes() == 0)) end = kTopAddress;
    maker.range(uint32_t(next), uint32_t(end), fuzz::placeText(texts), fuzz::placeText(texts >> 3));
    next = end + 1;
  }
  return maker.take();
}

struct Expected {
  std::string_view country, area;
};

Expected expectedFor(const Model& model, const RangeRecord& r) {
  if (r.isEmpty) return {kUnknownCountryText, ""};
  return {countryText(model, r), areaText(model, r)};
}

void checkAnswer(const LookupTable& table, const GazetView& view, uint32_t address,
                 const Expected& want, const char* form) {
  if (countryTextOf(table, address) != want.country || areaTextOf(table, address) != want.area) {
    std::fprintf(stderr, "%s file, address %u\n", form, address);
    fuzz::fail("the library answers an address with other texts than its range's", address);
  }
  ResolvedLocation resolved;
  require(resolveAddress(view, address, &resolved), "the written file does not resolve", address);
  require(referenceText(view, resolved.country, kUnknownCountryText) == want.country &&
              referenceText(view, resolved.area, kUnknownCountryText) == want.area,
          "the written file resolves an address to other texts than its range's", address);
}

void checkFile(const Model& model, const Bytes& file, const Bytes& plain, const char* form) {
  LoadedData data;
  LoadStatus status = loadGazetDataFromBytes(ownedCopy(file), &data);
  if (status != LoadStatus::kLoaded) {
    std::fprintf(stderr, "%s file: %s\n", form, loadStatusName(status));
    fuzz::fail("the library turns down a file the writer wrote", unsigned(status));
  }
  require(data.recordCount == model.ranges.validCount, "IPCount is not the model's validCount");
  GazetView view;
  require(openGazetView(ByteSpan(plain), &view), "the written image does not open");
  const auto& records = model.ranges.records;
  for (const RangeRecord& r : records) {
    const Expected want = expectedFor(model, r);
    checkAnswer(data.table, view, r.start, want, form);
    checkAnswer(data.table, view, r.end, want, form);
    checkAnswer(data.table, view, uint32_t(r.start + (uint64_t(r.end) - r.start) / 2), want, form);
  }
  if (!records.empty() && records.back().end != kTopAddress) {
    const Expected unknown{kUnknownCountryText, ""};
    checkAnswer(data.table, view, records.back().end + 1, unknown, form);
    checkAnswer(data.table, view, kTopAddress, unknown, form);
  }
}

// Unpacked, the packed file is the plain one but for the seal and the packed
// fields of its header.
void checkPackedAgainstPlain(const Bytes& packed, const Bytes& plain) {
  GazetHeader h;
  require(GazetHeader::decodeFrom(ByteSpan(packed), &h), "the packed file has no header");
  if (h.packedFlag != 1) {
    require(packed == plain, "a file left plain by the packer differs from the plain one");
    return;
  }
  require(h.packedOffset == kGazetHeaderSize && h.unpackedLength == plain.size() - kGazetHeaderSize &&
              h.packedLength == packed.size() - kGazetHeaderSize,
          "packed fields do not describe the block");
  OwnedBytes image;
  require(unpackDataImage(ownedCopy(packed), &image) == LoadStatus::kLoaded,
          "the packed file does not unpack");
  require(image.size == plain.size(), "the unpacked image is not the plain image's size", image.size);
  for (size_t i = GazetHeader::kSealedFrom; i < plain.size(); ++i) {
    if (i >= GazetHeader::kPackedFieldsFrom && i < GazetHeader::kPackedFieldsEnd) continue;
    require(image.data[i] == plain[i], "the unpacked image differs from the plain image", i);
  }
}

}  // namespace
}  // namespace gazet

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gazet;
  FuzzedDataProvider in(data, size);
  const uint32_t buildTime = in.ConsumeIntegral<uint32_t>();
  Model model = makeModel(in);

  EncodedGazet encoded;
  require(encodeGazetRecords(model, &encoded), "a small model does not encode");
  EncodedGazet encodedAgain = encoded;
  HugePageBytes plainImage, packedImage;
  require(assembleGazetImage(encoded, model.ranges.validCount, buildTime, false,
                             PackWatch{}, &plainImage),
          "the plain image is not assembled");
  require(assembleGazetImage(encodedAgain, model.ranges.validCount, buildTime, true,
                             PackWatch{}, &packedImage),
          "the packed image is not assembled");
  const Bytes plain(plainImage.begin(), plainImage.end());
  const Bytes packed(packedImage.begin(), packedImage.end());

  checkFile(model, plain, plain, "plain");
  checkFile(model, packed, plain, "packed");
  checkPackedAgainstPlain(packed, plain);
  return 0;
}
