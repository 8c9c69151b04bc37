/*
 * Round-trips sample payloads through packLzma and unpackLzma and pins the failure codes of both.
 * The pack helper keeps code, properties and stream together, since the raw stream does not carry
 * its own parameters. The last test calls liblzma directly, because packLzma writes no end marker.
 */
#include "gazetfmt/lzma_codec.h"

#include <gtest/gtest.h>
#include <lzma.h>

#include <cstring>

#include "tests/kit/sample_payloads.h"

namespace gazet {
namespace {

// A raw stream of the payload and its property bytes.
struct Packed {
  PackCode code = kPackOk;
  uint8_t properties[kLzmaPropertiesSize] = {};
  Bytes stream;
};

// Trims the stream to what was produced; packLzma leaves that at 0 on failure, so a refused
// payload yields an empty stream.
Packed pack(const Bytes& payload, size_t capacity) {
  Packed p;
  p.stream.resize(capacity);
  size_t produced = 0;
  p.code = packLzma(ByteSpan(payload), p.stream.data(), capacity, &produced, p.properties);
  p.stream.resize(produced);
  return p;
}

TEST(LzmaCodec, RawStreamCarriesItsPropertiesApartAndUnpacks) {
  Bytes payload = samplePayload(50000);
  Packed p = pack(payload, payload.size());
  ASSERT_EQ(p.code, kPackOk);
  ASSERT_GT(p.stream.size(), 0u);
  EXPECT_LT(p.stream.size(), payload.size());
  // (pb 2 * 5 + lp 0) * 9 + lc 3 = 93, which is 0x5D.
  EXPECT_EQ(p.properties[0], 0x5D);
  EXPECT_EQ(getU32(p.properties + 1), 50000u);
  Bytes out(payload.size());
  ASSERT_EQ(unpackLzma(p.properties, ByteSpan(p.stream), out.data(), out.size()), UnpackStatus::kOk);
  EXPECT_EQ(out, payload);
}

TEST(LzmaCodec, AStreamThatDoesNotFitIsNoRoom) {
  Bytes payload = samplePayload(50000);
  // Measured with ample room first, so that the exact fit and one byte less test both sides of the
  // limit.
  const size_t needed = pack(payload, payload.size()).stream.size();
  EXPECT_EQ(pack(payload, needed).code, kPackOk);
  EXPECT_EQ(pack(payload, needed - 1).code, kPackNoRoom);
  EXPECT_EQ(pack(payload, 0).code, kPackNoRoom);
}

TEST(LzmaCodec, UnpackRejectsBadPropertiesAndShortStreams) {
  Bytes payload = samplePayload(20000);
  Packed p = pack(payload, payload.size());
  ASSERT_EQ(p.code, kPackOk);
  Bytes out(payload.size());
  uint8_t props[kLzmaPropertiesSize];
  std::memcpy(props, p.properties, kLzmaPropertiesSize);
  // lc is below 9, lp and pb below 5, so 9 * 5 * 5 = 225 is the first byte that encodes no valid
  // triple.
  props[0] = 225;
  EXPECT_EQ(unpackLzma(props, ByteSpan(p.stream), out.data(), out.size()),
            UnpackStatus::kBadProperties);
  ByteSpan cut = ByteSpan(p.stream).subspan(0, p.stream.size() - 20);
  EXPECT_EQ(unpackLzma(p.properties, cut, out.data(), out.size()), UnpackStatus::kDecodeError);
  // Asking for more than the stream holds is a short stream too.
  Bytes longer(payload.size() + 100);
  EXPECT_EQ(unpackLzma(p.properties, ByteSpan(p.stream), longer.data(), longer.size()),
            UnpackStatus::kDecodeError);
}

// Other writers end their streams with an end marker; a reader given the
// unpacked length takes those too.
TEST(LzmaCodec, UnpackAcceptsAStreamWithAnEndMarker) {
  Bytes payload = samplePayload(30000);
  lzma_options_lzma opt;
  ASSERT_FALSE(lzma_lzma_preset(&opt, 6));
  opt.dict_size = 1 << 16;
  // LZMA_FILTER_LZMA1 ends the stream with a marker, unlike the LZMA1EXT filter with ext_flags 0
  // in packLzma.
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
  Bytes stream(payload.size() + 1024);
  size_t written = 0;
  ASSERT_EQ(lzma_raw_buffer_encode(filters, nullptr, payload.data(), payload.size(), stream.data(),
                                   &written, stream.size()),
            LZMA_OK);
  stream.resize(written);
  uint8_t props[kLzmaPropertiesSize];
  // The raw encoder returns only the stream, so the 5 property bytes are put together here from
  // the same options.
  props[0] = uint8_t((opt.pb * 5 + opt.lp) * 9 + opt.lc);
  putU32(props + 1, opt.dict_size);
  Bytes out(payload.size());
  ASSERT_EQ(unpackLzma(props, ByteSpan(stream), out.data(), out.size()), UnpackStatus::kOk);
  EXPECT_EQ(out, payload);
}

}  // namespace
}  // namespace gazet
