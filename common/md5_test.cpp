/*
 * Checks the platform's MD5 against published digests. Each text is hashed in one call and
 * compared as lower-case hex, which also pins the order of the digest's bytes.
 */
#include "common/md5.h"

#include <gtest/gtest.h>

#include <string>

namespace gazet {
namespace {

std::string hexDigest(std::string_view text) {
  uint8_t digest[kMd5Size];
  // A refusal leaves the digest unspecified, so a word that no hex digest can equal is returned
  // and fails the comparison.
  if (!md5(ByteSpan(reinterpret_cast<const uint8_t*>(text.data()), text.size()), digest)) return "refused";
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t b : digest) {
    // High half first: the byte 0xd4 becomes "d4", and 16 bytes give 32 digits.
    hex.push_back(kHex[b >> 4]);
    hex.push_back(kHex[b & 15]);
  }
  return hex;
}

// The test suite of RFC 1321, appendix A.5.
TEST(Md5, Rfc1321TestSuite) {
  struct Case {
    const char* text;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) EXPECT_EQ(hexDigest(c.text), c.digest) << '"' << c.text << '"';
}

}  // namespace
}  // namespace gazet
