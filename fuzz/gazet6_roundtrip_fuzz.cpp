// Random IPv6 ranges made from the input, written as gazet6.dat in memory
// (plain and packed) by the export and loaded by the library: every range
// must answer with its own texts at its start, its end and inside, an
// empty range with the unknown location, each with the bounds of its run
// of ranges of one answer, and the batch as one at a time. Any other
// answer, or a file the library turns down, is a fault of the writer or
// the reader.
//
// Ranges of every shape: single addresses, prefixes of many lengths, runs
// inside one /64 (groups of the lookup table), lengths that are no prefix,
// gaps of the empty location; texts from a small set, so that texts and
// places repeat and spans form (the empty text, texts that differ by a
// space, two-byte GBK texts, a long one).
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <utility>
#include <vector>

#include "export/gazet6_writer.h"
#include "fuzz/fuzz_support.h"
#include "gazetfmt/gazet6_format.h"
#include "library/loaded_data6.h"
#include "tests/kit/model6_builder.h"
#include "tests/kit/owned_copy.h"
#include "tests/kit/table6_texts.h"

namespace gazet {
namespace {

using fuzz::require;

constexpr size_t kMaxRanges = 96;

// end - start of a range: one address, prefixes of every size, odd lengths.
Address6 lengthChoice(uint8_t shape, FuzzedDataProvider& in) {
  auto ones = [](unsigned bits) {
    return bits >= 128 ? kTopAddress6
           : bits >= 64 ? Address6{(uint64_t(1) << (bits - 64)) - 1, UINT64_MAX}
           : Address6{0, bits == 0 ? 0 : (uint64_t(1) << bits) - 1};
  };
  switch (shape % 8) {
    case 0: return Address6{};
    case 1: return Address6{0, in.ConsumeIntegralInRange<uint64_t>(1, 64)};  // a short run in a /64
    case 2: return ones(in.ConsumeIntegralInRange<unsigned>(1, 63));
    case 3: return ones(64);
    case 4: return ones(in.ConsumeIntegralInRange<unsigned>(65, 100));
    case 5: return Address6{in.ConsumeIntegral<uint16_t>(), in.ConsumeIntegral<uint64_t>()};
    case 6: return Address6{0, in.ConsumeIntegral<uint64_t>()};
    default: return ones(in.ConsumeIntegralInRange<unsigned>(101, 124));
  }
}

Model6 makeModel(FuzzedDataProvider& in) {
  Model6Builder b;
  Address6 next{};
  const size_t count = in.ConsumeIntegralInRange<size_t>(0, kMaxRanges);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t shape = in.ConsumeIntegral<uint8_t>();
    const uint8_t texts = in.ConsumeIntegral<uint8_t>();
    Address6 end;
    if (!addAddress6(next, lengthChoice(shape, in), &end) || end == kTopAddress6) break;
    if (shape & 0x80) {
      b.add(end, "", "");  // a gap of the empty location, as the reader fills holes
    } else {
      b.add(end, fuzz::placeText(texts), fuzz::placeText(texts >> 3));
    }
    next = successor(end);
  }
  const uint8_t last = in.ConsumeIntegral<uint8_t>();
  b.add(kTopAddress6, fuzz::placeText(last), fuzz::placeText(last >> 3));
  return b.take();
}

Address6 middle(Address6 a, Address6 b) {
  const Address6 d = subtractAddress6(b, a);
  Address6 m;
  addAddress6(a, Address6{d.high >> 1, d.low >> 1 | d.high << 63}, &m);
  return m;
}

void checkFile(const Model6& model, const Bytes& file, const char* form) {
  LoadedData6 data;
  const LoadStatus status = loadGazet6DataFromBytes(ownedCopy(ByteSpan(file)), &data);
  if (status != LoadStatus::kLoaded) {
    std::fprintf(stderr, "%s file\n", form);
    fuzz::fail("the library turns down a file the writer wrote", unsigned(status));
  }
  require(data.recordCount == model.ranges.validCount, "the record count is not the model's");
  const auto& ranges = model.ranges.records;
  auto answerOf = [&](const RangeRecord6& r) {
    return r.isEmpty ? std::make_pair(std::string("\xCE\xB4\xD6\xAA\xCA\xFD\xBE\xDD"), std::string())
                     : std::make_pair(std::string(countryText(model, r)), std::string(areaText(model, r)));
  };
  std::vector<Address6> probes;
  size_t runStart = 0;
  for (size_t i = 0; i < ranges.size(); ++i) {
    const std::pair<std::string, std::string> want = answerOf(ranges[i]);
    if (i > 0 && answerOf(ranges[i - 1]) != want) runStart = i;
    size_t runEnd = i;
    while (runEnd + 1 < ranges.size() && answerOf(ranges[runEnd + 1]) == want) ++runEnd;
    for (Address6 a : {ranges[i].start, middle(ranges[i].start, ranges[i].end), ranges[i].end}) {
      const Table6Answer got = table6Answer(data.table, a);
      if (std::make_pair(got.country, got.area) != want) {
        std::fprintf(stderr, "%s file, range %zu\n", form, i);
        fuzz::fail("the library answers an address with other texts than its range's", i);
      }
      require(got.first == ranges[runStart].start && got.last == ranges[runEnd].end,
              "the bounds are not those of the range's run", i);
      probes.push_back(a);
    }
  }
  size_t differing = 0;
  require(batchAgrees6(data.table, probes, &differing), "the batch finds another interval", differing);
}

}  // namespace
}  // namespace gazet

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gazet;
  FuzzedDataProvider in(data, size);
  const uint32_t buildTime = in.ConsumeIntegral<uint32_t>();
  const Model6 model = makeModel(in);
  Bytes plain, packed;
  Gazet6Outcome outcome;
  require(assembleGazet6Image(model, false, buildTime, nullptr, &plain, &outcome) == Gazet6Status::kWritten,
          "the plain image is not assembled");
  require(assembleGazet6Image(model, true, buildTime, nullptr, &packed, &outcome) == Gazet6Status::kWritten,
          "the packed image is not assembled");
  checkFile(model, plain, "plain");
  checkFile(model, packed, "packed");
  return 0;
}
