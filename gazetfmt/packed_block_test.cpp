/*
 * Covers the packed block from both ends: the bytes of its head, a full round trip, and the codes
 * for payloads that cannot be packed and blocks that cannot be unpacked. packBlock makes the real
 * blocks, which are then damaged or shortened, while the head is also tested alone with made-up
 * values.
 */
#include "gazetfmt/packed_block.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/kit/sample_payloads.h"

namespace gazet {
namespace {

TEST(PackedBlock, CarriesPropertiesAndLengthAndUnpacks) {
  Bytes payload = samplePayload(50000);
  Bytes block;
  ASSERT_EQ(packBlock(ByteSpan(payload), &block), kPackOk);
  ASSERT_GT(block.size(), kPackedHeadSize);
  EXPECT_LT(block.size(), payload.size());
  // The head of the classic stand-alone format: properties, then the length.
  // The properties byte lc/lp/pb, then the dictionary size (u32).
  const uint8_t* properties = block.data() + PackedHead::kPropertiesAt;
  EXPECT_EQ(properties[0], 0x5D);
  EXPECT_EQ(getU32(properties + 1), 50000u);
  EXPECT_EQ(getU64(block.data() + PackedHead::kPayloadLengthAt), 50000u);
  PackedHead head;
  ASSERT_TRUE(PackedHead::decodeFrom(ByteSpan(block), &head));
  EXPECT_EQ(head.properties[0], 0x5D);
  EXPECT_EQ(head.payloadLength, 50000u);
  Bytes out(payload.size());
  ASSERT_EQ(unpackBlock(ByteSpan(block), out.data(), out.size()), UnpackStatus::kOk);
  EXPECT_EQ(out, payload);
}

TEST(PackedBlock, HeadRoundTrip) {
  PackedHead head;
  // Five different bytes, 0xA0 to 0xA4, so that a shifted or shortened copy shows at the first or
  // last position.
  for (uint8_t i = 0; i < kLzmaPropertiesSize; ++i) head.properties[i] = uint8_t(0xA0 + i);
  head.payloadLength = 0x0102030405060708;
  uint8_t bytes[kPackedHeadSize];
  head.encodeTo(bytes);
  EXPECT_EQ(bytes[PackedHead::kPropertiesAt], 0xA0);
  EXPECT_EQ(bytes[PackedHead::kPropertiesAt + kLzmaPropertiesSize - 1], 0xA4);
  EXPECT_EQ(getU64(bytes + PackedHead::kPayloadLengthAt), 0x0102030405060708u);
  PackedHead back;
  ASSERT_TRUE(PackedHead::decodeFrom(ByteSpan(bytes), &back));
  EXPECT_EQ(0, std::memcmp(back.properties, head.properties, kLzmaPropertiesSize));
  EXPECT_EQ(back.payloadLength, head.payloadLength);
  EXPECT_FALSE(PackedHead::decodeFrom(ByteSpan(bytes, kPackedHeadSize - 1), &back));
}

// The codes the tool prints: no room for a payload too small to hold the
// head and a byte to spare, nor for one that does not shrink.
TEST(PackedBlock, RefusalsKeepTheirCodes) {
  // Starts non-empty, so the checks below prove that a refusal clears what the caller passed in.
  Bytes block{1, 2, 3};
  // Below the least size of 15 (13 head bytes, one stream byte, one spare), so it is refused
  // before the encoder runs.
  Bytes tiny(13, 'x');
  EXPECT_EQ(packBlock(ByteSpan(tiny), &block), kPackNoRoom);
  EXPECT_TRUE(block.empty());
  // Here the encoder does run: 4096 - 1 - 13 leaves 4082 bytes for the stream, and noise does not
  // shrink that far.
  Bytes noise = noisePayload(4096);
  EXPECT_EQ(packBlock(ByteSpan(noise), &block), kPackNoRoom);
  EXPECT_TRUE(block.empty());
}

TEST(PackedBlock, UnpackTakesThePropertiesFromTheHead) {
  Bytes payload = samplePayload(20000);
  Bytes block;
  ASSERT_EQ(packBlock(ByteSpan(payload), &block), kPackOk);
  Bytes out(payload.size());
  Bytes bad = block;
  bad[0] = 225;
  EXPECT_EQ(unpackBlock(ByteSpan(bad), out.data(), out.size()), UnpackStatus::kBadProperties);
  // The head is still whole, so this error comes from the decoder running out of input; the
  // 12-byte block below already fails in decodeFrom.
  EXPECT_EQ(unpackBlock(ByteSpan(block).subspan(0, block.size() - 20), out.data(), out.size()),
            UnpackStatus::kDecodeError);
  EXPECT_EQ(unpackBlock(ByteSpan(block).subspan(0, kPackedHeadSize - 1), out.data(), out.size()),
            UnpackStatus::kDecodeError);
}

}  // namespace
}  // namespace gazet
