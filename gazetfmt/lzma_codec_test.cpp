#include "gazetfmt/lzma_codec.h"

#include <gtest/gtest.h>
#include <lzma.h>

#include "gazetfmt/gazet_format.h"

namespace gazet {
namespace {

Bytes samplePayload(size_t size) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = uint8_t("gazet location text "[i % 20] + (i / 997) % 3);
  return b;
}

TEST(LzmaCodec, PackedBlockCarriesPropertiesAndLengthAndUnpacks) {
  Bytes payload = samplePayload(50000);
  Bytes block;
  ASSERT_EQ(packLzma(ByteSpan(payload), &block), kPackOk);
  ASSERT_GT(block.size(), kPackedHeadSize);
  EXPECT_LT(block.size(), payload.size());
  EXPECT_EQ(block[0], 0x5D);
  EXPECT_EQ(getU32(block.data() + 1), 50000u);
  EXPECT_EQ(getU64(block.data() + 5), 50000u);
  Bytes out(payload.size());
  ASSERT_EQ(unpackLzma(block.data(), ByteSpan(block).subspan(kPackedHeadSize), out.data(), out.size()),
            UnpackStatus::kOk);
  EXPECT_EQ(out, payload);
}

TEST(LzmaCodec, RefusalsKeepTheirCodes) {
  Bytes block;
  Bytes tiny(13, 'x');
  EXPECT_EQ(packLzma(ByteSpan(tiny), &block), kPackNoRoom);
  Bytes noise(4096);
  uint32_t x = 12345;
  for (uint8_t& b : noise) b = uint8_t((x = x * 1103515245 + 12345) >> 24);
  EXPECT_EQ(packLzma(ByteSpan(noise), &block), kPackNoRoom);
}

TEST(LzmaCodec, UnpackRejectsBadPropertiesAndShortStreams) {
  Bytes payload = samplePayload(20000);
  Bytes block;
  ASSERT_EQ(packLzma(ByteSpan(payload), &block), kPackOk);
  Bytes out(payload.size());
  Bytes props(block.begin(), block.begin() + 5);
  props[0] = 225;
  EXPECT_EQ(unpackLzma(props.data(), ByteSpan(block).subspan(13), out.data(), out.size()),
            UnpackStatus::kBadProperties);
  ByteSpan cut = ByteSpan(block).subspan(13, block.size() - 13 - 20);
  EXPECT_EQ(unpackLzma(block.data(), cut, out.data(), out.size()), UnpackStatus::kDecodeError);
  // Asking for more than the stream holds is a short stream too.
  Bytes longer(payload.size() + 100);
  EXPECT_EQ(unpackLzma(block.data(), ByteSpan(block).subspan(13), longer.data(), longer.size()),
            UnpackStatus::kDecodeError);
}

// Other writers end their streams with an end marker; a reader given the
// unpacked length takes those too.
TEST(LzmaCodec, UnpackAcceptsAStreamWithAnEndMarker) {
  Bytes payload = samplePayload(30000);
  lzma_options_lzma opt;
  ASSERT_FALSE(lzma_lzma_preset(&opt, 6));
  opt.dict_size = 1 << 16;
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
  Bytes stream(payload.size() + 1024);
  size_t written = 0;
  ASSERT_EQ(lzma_raw_buffer_encode(filters, nullptr, payload.data(), payload.size(), stream.data(),
                                   &written, stream.size()),
            LZMA_OK);
  stream.resize(written);
  uint8_t props[kLzmaPropertiesSize];
  props[0] = uint8_t((opt.pb * 5 + opt.lp) * 9 + opt.lc);
  putU32(props + 1, opt.dict_size);
  Bytes out(payload.size());
  ASSERT_EQ(unpackLzma(props, ByteSpan(stream), out.data(), out.size()), UnpackStatus::kOk);
  EXPECT_EQ(out, payload);
}

}  // namespace
}  // namespace gazet
