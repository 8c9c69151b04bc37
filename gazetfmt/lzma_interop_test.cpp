// The decoder against the encoder: streams that liblzma writes, unpacked by
// the LZMA SDK's decoder that the library uses. The payload of every kit
// fixture, packed as the writer packs it, and raw streams of other settings
// (literal and position bits, a small dictionary, an end marker) of those
// payloads and of the real database's. (The packed
// gazet.dat that the tool writes of the real database is unpacked the same
// way by GazetEndToEnd.RealDatabaseResolvesThroughPlainAndPackedFiles.)
#include <gtest/gtest.h>
#include <lzma.h>

#include <algorithm>
#include <string>
#include <vector>

#include "export/gazet_builder.h"
#include "export/gazet_writer.h"
#include "gazetfmt/lzma_codec.h"
#include "gazetfmt/packed_block.h"
#include "tests/kit/gazet_image_builder.h"
#include "tests/kit/missing_need.h"
#include "tests/kit/model_builder.h"
#include "tests/kit/quiet_stdout.h"
#include "tests/kit/real_gazet.h"
#include "tests/kit/run_process.h"
#include "tests/kit/sample_payloads.h"
#include "tests/kit/temp_dir.h"

namespace gazet {
namespace {

struct Fixture {
  std::string name;
  Bytes payload;
};

Bytes payloadOf(const Bytes& plainFile) { return Bytes(plainFile.begin() + kGazetHeaderSize, plainFile.end()); }

Bytes writtenPayload(Model model) {
  EncodedGazet encoded;
  HugePageBytes image;
  if (!encodeGazetRecords(model, &encoded) ||
      !assembleGazetImage(encoded, model.ranges.validCount, 0, false, PackWatch{}, &image)) {
    return {};
  }
  return Bytes(image.begin() + kGazetHeaderSize, image.end());
}

std::vector<Fixture> fixtures() {
  std::vector<Fixture> f;
  f.push_back({"every inheriting kind", payloadOf(inheritingKindsBuilder().plain())});
  GazetImageBuilder longText;
  longText.addDetail(0x1000, 0x1FFF, "C", "c").addDetail(0x20000, 0x20000, "D", std::string(1100, 'L'));
  f.push_back({"a long text", payloadOf(longText.plain())});
  ModelBuilder model;
  for (uint32_t i = 0; i < 60; ++i) {
    model.add(i * 1000 + 999, "country " + std::to_string(i / 12 % 3), i % 4 ? "" : "area " + std::to_string(i % 5));
  }
  f.push_back({"a written model", writtenPayload(model.take())});
  // A payload that barely shrinks, the dictionary's least size and one
  // past it, one larger than the 64 KiB the writer's nice length matches.
  for (size_t size : {size_t(100), size_t(4096), size_t(4097), size_t(200000)}) {
    f.push_back({"sample of " + std::to_string(size), samplePayload(size)});
  }
  f.push_back({"zeros, long matches to the end", Bytes(100001, 0)});
  return f;
}

TEST(LzmaInterop, EveryFixturePackedAsTheWriterPacksUnpacksToItsPayload) {
  for (const Fixture& f : fixtures()) {
    SCOPED_TRACE(f.name);
    ASSERT_FALSE(f.payload.empty());
    Bytes block;
    ASSERT_EQ(packBlock(ByteSpan(f.payload), &block), kPackOk);
    Bytes out(f.payload.size());
    ASSERT_EQ(unpackBlock(ByteSpan(block), out.data(), out.size()), UnpackStatus::kOk);
    EXPECT_EQ(out, f.payload);
  }
}

// liblzma's fast mode (level 1), quick on the real payload: the stream's
// form is the same as in the writer's normal mode.
struct Setting {
  const char* name;
  uint32_t lc, lp, pb;
  uint32_t dictionary;  // 0: the payload's length
  bool endMarker;
};

constexpr Setting kSmallDictionary = {"lc 1 lp 3 pb 1, a 4 KiB dictionary", 1, 3, 1, 4096, false};
constexpr Setting kSettings[] = {
    {"lc 0 lp 2 pb 0", 0, 2, 0, 0, false},
    {"lc 4 lp 0 pb 4, an end marker", 4, 0, 4, 0, true},
    kSmallDictionary,
};

struct RawStream {
  uint8_t properties[kLzmaPropertiesSize] = {};
  Bytes stream;
};

::testing::AssertionResult encodeRaw(const Setting& s, const Bytes& payload, RawStream* out) {
  lzma_options_lzma opt{};  // the preset leaves the ext_ fields as they are
  if (lzma_lzma_preset(&opt, 1)) return ::testing::AssertionFailure() << "preset";
  opt.lc = s.lc;
  opt.lp = s.lp;
  opt.pb = s.pb;
  opt.dict_size = s.dictionary ? s.dictionary : std::max<uint32_t>(uint32_t(payload.size()), LZMA_DICT_SIZE_MIN);
  lzma_filter filters[2] = {{s.endMarker ? LZMA_FILTER_LZMA1 : LZMA_FILTER_LZMA1EXT, &opt},
                            {LZMA_VLI_UNKNOWN, nullptr}};
  out->stream.resize(payload.size() + payload.size() / 2 + 1024);
  size_t written = 0;
  const lzma_ret ret = lzma_raw_buffer_encode(filters, nullptr, payload.data(), payload.size(),
                                              out->stream.data(), &written, out->stream.size());
  if (ret != LZMA_OK) return ::testing::AssertionFailure() << "liblzma: " << int(ret);
  out->stream.resize(written);
  out->properties[0] = uint8_t((s.pb * 5 + s.lp) * 9 + s.lc);
  putU32(out->properties + 1, opt.dict_size);
  return ::testing::AssertionSuccess();
}

void expectUnpacks(const Setting& s, const Bytes& payload) {
  SCOPED_TRACE(s.name);
  RawStream raw;
  ASSERT_TRUE(encodeRaw(s, payload, &raw));
  Bytes out(payload.size());
  ASSERT_EQ(unpackLzma(raw.properties, ByteSpan(raw.stream), out.data(), out.size()), UnpackStatus::kOk);
  EXPECT_TRUE(out == payload);
}

TEST(LzmaInterop, RawStreamsOfOtherSettingsUnpack) {
  for (const Fixture& f : fixtures()) {
    SCOPED_TRACE(f.name);
    for (const Setting& s : kSettings) expectUnpacks(s, f.payload);
  }
}

// The setting farthest from the writer's (whose stream of the real database
// the end-to-end test unpacks): distances bounded by a dictionary far
// smaller than the output. liblzma takes seconds for each setting here,
// so one is enough.
TEST(LzmaInterop, ARawStreamOfTheRealDatabaseUnpacks) {
  const std::string real = realDatabasePath();
  if (real.empty()) { GAZET_MISSING_NEED("real database not fetched"); }
  TempDir dir;
  Bytes plain;
  {
    QuietStdout quiet;
    plain = convertToGazet(real, dir.file("gazet.dat"), false);
  }
  ASSERT_GT(plain.size(), size_t(1) << 20);
  expectUnpacks(kSmallDictionary, payloadOf(plain));
}

}  // namespace
}  // namespace gazet
