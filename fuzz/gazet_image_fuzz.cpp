// Arbitrary bytes as a gazet.dat file through the library's load: the checks,
// the unpacking and the validation must turn down what does not hold
// together, and what they accept must answer every address exactly as the
// reference resolution over the plain image does.
//
// Input: one byte that picks the form, four addresses to look up (u32 each),
// then the file. The harness seals the file with its CRC-32 so that the
// checks behind the seal are reached. Forms:
//   plain   the file as given, stored plain
//   packed  the file's payload packed by the writer's packer behind its
//           header, and the same file plain: both must load alike
//   stored  the file as given, packed fields included, so that hostile LZMA
//           streams and packed fields reach the unpacking
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/coding.h"
#include "fuzz/fuzz_support.h"
#include "gazetfmt/gazet_format.h"
#include "gazetfmt/gazet_view.h"
#include "library/data_image.h"
#include "library/loaded_data.h"
#include "library/table_checks.h"
#include "tests/kit/gazet_image_builder.h"
#include "tests/kit/owned_copy.h"
#include "tests/kit/reference_text.h"

namespace gazet {
namespace {

using fuzz::require;

enum Form : uint8_t { kPlainForm, kPackedForm, kStoredForm, kFormCount };
constexpr size_t kAddressCount = 4;
constexpr size_t kPrefixSize = 1 + 4 * kAddressCount;
// The unpacked length is the file's to choose and the load allocates it;
// inputs that ask for more than this only measure the allocator.
constexpr uint32_t kMaxUnpackedLength = 64u << 20;
// Index entries whose bounds are looked up, per index.
constexpr uint64_t kMaxCheckedEntries = 1024;

class CrossCheck {
 public:
  CrossCheck(ByteSpan plain, const LoadedData& data) : data_(data) {
    require(openGazetView(plain, &view_), "an image the load accepted does not open as a view");
    require(data.recordCount == view_.header.recordCount, "IPCount is not the header's recordCount");
    const LookupTable& t = data.table;
    intervals_ = listIntervals(t);
    require(intervals_.size() == t.intervalCount() && !intervals_.empty() && intervals_[0].start == 0,
            "the table does not cover the address space from 0");
    for (size_t i = 1; i < intervals_.size(); ++i) {
      require(intervals_[i - 1].start < intervals_[i].start, "interval starts do not ascend", i);
      require(intervals_[i - 1].country != intervals_[i].country ||
                  intervals_[i - 1].area != intervals_[i].area,
              "two neighbouring intervals share an answer", i);
    }
  }

  void address(uint32_t a) {
    ResolvedLocation want;
    require(resolveAddress(view_, a, &want), "the reference resolution fails on an accepted image", a);
    const std::string country(referenceText(view_, want.country, kUnknownCountryText));
    const std::string area(referenceText(view_, want.area, kUnknownCountryText));
    require(country == countryTextOf(data_.table, a), "country text differs from the reference", a);
    require(area == areaTextOf(data_.table, a), "area text differs from the reference", a);
    char countryBuffer[kTextBufferSize], areaBuffer[kTextBufferSize];
    data_.table.copyTexts(a, countryBuffer, areaBuffer);
    require(cutAgrees(country, countryBuffer), "copied country text is not the text cut to 1023", a);
    require(cutAgrees(area, areaBuffer), "copied area text is not the text cut to 1023", a);
  }

  // Every address where the reference's answer may change: both ends of
  // every index entry and the addresses just outside them, and both sides
  // of every interval boundary of the table.
  void boundaries() {
    for (const IntervalTexts& interval : intervals_) {
      const uint32_t s = interval.start;
      address(s);
      address(s - 1);
    }
    entryBounds(view_.spanCount, [&](uint64_t i) { return view_.span(i); });
    entryBounds(view_.detailCount, [&](uint64_t i) { return view_.detail(i); });
  }

 private:
  static bool cutAgrees(const std::string& whole, const char* copied) {
    size_t n = std::min<size_t>(whole.size(), kTextBufferSize - 1);
    return std::strlen(copied) == n && std::memcmp(copied, whole.data(), n) == 0;
  }

  template <typename EntryAt>
  void entryBounds(uint64_t count, EntryAt entryAt) {
    for (uint64_t i = 0; i < std::min(count, kMaxCheckedEntries); ++i) {
      IndexEntry e = entryAt(i);
      ResolvedRange range;
      require(resolveEntry(view_, e, ResolvedLocation{}, &range), "an accepted entry does not decode", i);
      address(e.start);
      address(e.start - 1);
      address(uint32_t(std::min<uint64_t>(range.end, 0xFFFFFFFF)));
      address(uint32_t(range.end + 1));
    }
  }

  GazetView view_;
  const LoadedData& data_;
  std::vector<IntervalTexts> intervals_;  // the table's, listed once
};

// Input that says it is packed is stored plain all the same.
void clearPackedFlag(Bytes& file) {
  constexpr size_t at = GazetHeader::kPackedFlagAt;
  if (file.size() > at && file[at] == 1) file[at] = 0;
}

// A table built in parts on threads comes to what the build on one does.
void checkParts(ByteSpan plain) {
  GazetView view;
  if (!openGazetView(plain, &view)) return;
  LookupTable whole, parts;
  const TableStatus one = buildLookupTable(view, &whole);
  const TableStatus inParts = buildLookupTable(view, &parts, nullptr, BuildThreads{4, WorkerTask()});
  require(one == inParts, "a build in parts comes to another outcome", unsigned(inParts));
  require(one != TableStatus::kBuilt || sameTables(whole, parts), "a build in parts makes another table");
}

LoadStatus loadAndCheck(const Bytes& file, ByteSpan plain, const uint32_t* addresses) {
  LoadedData data;
  LoadStatus status = loadGazetDataFromBytes(ownedCopy(ByteSpan(file)), &data);
  checkParts(plain);
  if (status != LoadStatus::kLoaded) return status;
  CrossCheck check(plain, data);
  for (size_t i = 0; i < kAddressCount; ++i) check.address(addresses[i]);
  check.boundaries();
  return status;
}

void plainForm(Bytes file, const uint32_t* addresses) {
  clearPackedFlag(file);
  sealChecksum(&file);
  loadAndCheck(file, ByteSpan(file), addresses);
}

void packedForm(Bytes plain, const uint32_t* addresses) {
  clearPackedFlag(plain);
  sealChecksum(&plain);
  LoadStatus plainStatus = loadAndCheck(plain, ByteSpan(plain), addresses);
  if (plain.size() < kGazetHeaderSize) return;
  Bytes packed = packPlainFile(ByteSpan(plain));
  if (packed.empty()) return;
  GazetHeader h;
  GazetHeader::decodeFrom(ByteSpan(plain), &h);
  // The answers are checked against the image the load unpacks, which is
  // the plain file but for the seal and the packed fields.
  OwnedBytes image;
  LoadStatus unpacked = unpackDataImage(ownedCopy(ByteSpan(packed)), &image);
  if (unpacked == LoadStatus::kBadVersion && plainStatus == LoadStatus::kBadVersion) return;
  require(unpacked == LoadStatus::kLoaded, "a packed payload does not unpack", unsigned(unpacked));
  require(image.size == plain.size(), "the unpacked image is not the plain file's size", image.size);
  for (size_t i = GazetHeader::kSealedFrom; i < plain.size(); ++i) {
    if (i >= GazetHeader::kPackedFieldsFrom && i < GazetHeader::kPackedFieldsEnd) continue;
    require(image.data[i] == plain[i], "the unpacked image differs from the plain file", i);
  }
  LoadStatus packedStatus = loadAndCheck(packed, image.span(), addresses);
  // Offsets below the header's end see those differing bytes: such files
  // may load otherwise.
  const bool clearOfHeader = h.recordAreaOffset >= kGazetHeaderSize &&
                             (h.spanIndexLast == kEmptyIndexLast || h.spanIndexOffset >= kGazetHeaderSize) &&
                             (h.detailIndexLast == kEmptyIndexLast || h.detailIndexOffset >= kGazetHeaderSize);
  require(!clearOfHeader || packedStatus == plainStatus,
          "the packed file loads otherwise than the plain one", unsigned(packedStatus));
}

void storedForm(Bytes file, const uint32_t* addresses) {
  GazetHeader h;
  if (GazetHeader::decodeFrom(ByteSpan(file), &h) && h.packedFlag == 1 &&
      h.unpackedLength > kMaxUnpackedLength) {
    return;
  }
  sealChecksum(&file);
  // The plain image to check the answers against, by the load's own first step.
  OwnedBytes image;
  if (unpackDataImage(ownedCopy(ByteSpan(file)), &image) != LoadStatus::kLoaded) return;
  loadAndCheck(file, image.span(), addresses);
}

}  // namespace
}  // namespace gazet

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gazet;
  if (size < kPrefixSize) return 0;
  uint32_t addresses[kAddressCount];
  for (size_t i = 0; i < kAddressCount; ++i) addresses[i] = getU32(data + 1 + 4 * i);
  Bytes file(data + kPrefixSize, data + size);
  switch (data[0] % kFormCount) {
    case kPlainForm:
      plainForm(std::move(file), addresses);
      break;
    case kPackedForm:
      packedForm(std::move(file), addresses);
      break;
    default:
      storedForm(std::move(file), addresses);
      break;
  }
  return 0;
}
