// Arbitrary bytes as a gazet6.dat file through the library's load: the
// checks, the unpacking and the table build must turn down what does not
// hold together, and what they accept must answer every address exactly as
// the reference resolution over the plain image does, with bounds that hold
// the address and answer alike (a file may store one text twice, so the
// neighbours of the bounds may answer alike too), the batch as one at a time.
//
// Input: one byte that picks the form, four addresses to look up (16 bytes
// each, network order), then the file. The harness seals the file with its
// CRC-32 so that the checks behind the seal are reached. Forms:
//   plain   the file as given, stored plain
//   packed  the file's payload packed by the writer's packer behind its
//           header, and the same file plain: both must load alike
//   stored  the file as given, packed fields included, so that hostile LZMA
//           streams and packed fields reach the unpacking
#include <string>
#include <utility>
#include <vector>

#include "common/coding.h"
#include "fuzz/fuzz_support.h"
#include "gazetfmt/gazet6_view.h"
#include "gazetfmt/packed_block.h"
#include "library/loaded_data6.h"
#include "tests/kit/gazet6_image_builder.h"
#include "tests/kit/owned_copy.h"
#include "tests/kit/reference6_text.h"
#include "tests/kit/table6_texts.h"

namespace gazet {
namespace {

using fuzz::require;

enum Form : uint8_t { kPlainForm, kPackedForm, kStoredForm, kFormCount };
constexpr size_t kAddressCount = 4;
constexpr size_t kPrefixSize = 1 + 16 * kAddressCount;
// The unpacked length is the file's to choose and the load allocates it;
// inputs that ask for more than this only measure the allocator.
constexpr uint32_t kMaxUnpackedLength = 64u << 20;
// Index entries whose bounds are looked up, per index.
constexpr uint32_t kMaxCheckedEntries = 512;

class CrossCheck6 {
 public:
  CrossCheck6(ByteSpan plain, const LoadedData6& data) : data_(data) {
    require(openGazet6View(plain, &view_), "an image the load accepted does not open as a view");
    require(data.recordCount == view_.header.recordCount, "the record count is not the header's");
  }

  std::pair<std::string, std::string> reference(Address6 a) const {
    std::pair<std::string, std::string> want;
    require(referenceTexts6(view_, a, &want), "the reference resolution fails on an accepted image");
    return want;
  }

  void address(Address6 a) {
    const std::pair<std::string, std::string> want = reference(a);
    const Table6Answer got = table6Answer(data_.table, a);
    require(got.country == want.first, "country text differs from the reference", a.high);
    require(got.area == want.second, "area text differs from the reference", a.high);
    require(got.first <= a && a <= got.last, "the bounds do not hold the address", a.high);
    require(reference(got.first) == want && reference(got.last) == want, "the bounds answer otherwise",
            a.high);
    probes_.push_back(a);
  }

  // Where the reference's answer may change: both ends of index entries and
  // the addresses just outside them.
  void entryBounds() {
    auto entries = [&](uint32_t count, auto offsetAt) {
      for (uint32_t i = 0; i < count && i < kMaxCheckedEntries; ++i) {
        DecodedRecord6 r;
        require(decodeRecord6(view_.recordArea, offsetAt(i), &r), "an accepted entry does not decode", i);
        for (Address6 a : {r.start, r.end, predecessor(r.start), successor(r.end)}) address(a);
      }
    };
    entries(view_.spanCount(), [&](uint32_t i) { return view_.span(i); });
    entries(view_.detailCount(), [&](uint32_t i) { return view_.detail(i); });
  }

  // The batch finds what the lookups one at a time find.
  void batch() const {
    size_t differing = 0;
    require(batchAgrees6(data_.table, probes_, &differing), "the batch finds another interval", differing);
  }

 private:
  Gazet6View view_;
  const LoadedData6& data_;
  std::vector<Address6> probes_;
};

// Input that says it is packed is stored plain all the same.
void clearPackedFlag(Bytes& file) {
  if (file.size() > Gazet6Header::kPackedFlagAt && file[Gazet6Header::kPackedFlagAt] == 1) {
    file[Gazet6Header::kPackedFlagAt] = 0;
  }
}

LoadStatus loadAndCheck(const Bytes& file, ByteSpan plain, const Address6* addresses) {
  LoadedData6 data;
  const LoadStatus status = loadGazet6DataFromBytes(ownedCopy(ByteSpan(file)), &data);
  if (status != LoadStatus::kLoaded) return status;
  CrossCheck6 check(plain, data);
  for (size_t i = 0; i < kAddressCount; ++i) check.address(addresses[i]);
  check.address(Address6{});
  check.address(kTopAddress6);
  check.entryBounds();
  check.batch();
  return status;
}

void plainForm(Bytes file, const Address6* addresses) {
  clearPackedFlag(file);
  sealImage(&file);
  loadAndCheck(file, ByteSpan(file), addresses);
}

void packedForm(Bytes plain, const Address6* addresses) {
  // Plain, whatever the flag said, as the packer's file says packed.
  if (plain.size() > Gazet6Header::kPackedFlagAt) plain[Gazet6Header::kPackedFlagAt] = 0;
  sealImage(&plain);
  const LoadStatus plainStatus = loadAndCheck(plain, ByteSpan(plain), addresses);
  // The packer writes the header anew, with the family byte and the mark.
  if (!isGazet6File(ByteSpan(plain))) return;
  const Bytes packed = packPlain6File(ByteSpan(plain));
  if (packed.empty()) return;
  // Unpacked, the image is the plain file but for the seal and the packed
  // fields, which the view does not read.
  const LoadStatus packedStatus = loadAndCheck(packed, ByteSpan(plain), addresses);
  require(packedStatus == plainStatus, "the packed file loads otherwise than the plain one", unsigned(packedStatus));
}

void storedForm(Bytes file, const Address6* addresses) {
  Gazet6Header h;
  if (Gazet6Header::decodeFrom(ByteSpan(file), &h) && h.packedFlag == 1 && h.unpackedLength > kMaxUnpackedLength) {
    return;
  }
  sealImage(&file);
  if (!Gazet6Header::decodeFrom(ByteSpan(file), &h) || h.packedFlag != 1) {
    loadAndCheck(file, ByteSpan(file), addresses);
    return;
  }
  // The plain image to check the answers against: the header and the
  // unpacked payload. None when the block does not unpack, which the load
  // must then turn down.
  Bytes plain(file.begin(), file.begin() + kGazet6HeaderSize);
  plain.resize(kGazet6HeaderSize + h.unpackedLength);
  if (unpackBlock(ByteSpan(file).subspan(kGazet6HeaderSize), plain.data() + kGazet6HeaderSize,
                    h.unpackedLength) != UnpackStatus::kOk) {
    plain.clear();
  }
  loadAndCheck(file, ByteSpan(plain), addresses);
}

}  // namespace
}  // namespace gazet

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace gazet;
  if (size < kPrefixSize) return 0;
  Address6 addresses[kAddressCount];
  for (size_t i = 0; i < kAddressCount; ++i) addresses[i] = address6FromBytes(data + 1 + 16 * i);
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
