/*
 * Tests the header's JSON parser from outside, through parseJson, member and jsonUnsigned. One
 * test runs a table of texts that must be accepted or refused; the other parses a single object
 * and checks its decoded string and the limits on its numbers.
 */
#include "source/ipdb_json.h"

#include <gtest/gtest.h>

#include <string>

namespace gazet {
namespace {

// Raw literals hand the parser its escapes untouched; the control byte and 0xFF cases use ordinary
// literals, so that the byte itself reaches it. The two nesting cases sit on either side of
// kMaxJsonDepth.
TEST(IpdbJson, AcceptsOnlyOneWellFormedValue) {
  struct Case {
    const char* name;
    std::string text;
    bool valid;
  } cases[] = {
      {"an object of every kind", R"( {"a":[1,-2.5e3,"x",true,false,null,{}],"b":{"c":[]}} )",
       true},
      {"escapes", R"({"k":"\" \\ \/ \b \f \n \r \t \u4e2d \ud83d\ude00"})", true},
      {"nothing", "", false},
      {"a trailing comma", R"({"a":1,})", false},
      {"a leading zero", R"({"a":01})", false},
      {"a bare fraction", R"({"a":.5})", false},
      {"single quotes", "{'a':1}", false},
      {"a raw control byte in a string", "{\"a\":\"x\ty\"}", false},
      {"an unknown escape", R"({"a":"\x41"})", false},
      {"a lone low surrogate", R"({"a":"\udc00"})", false},
      {"a high surrogate alone", R"({"a":"\ud800x"})", false},
      {"bytes that are not UTF-8", "{\"a\":\"\xFF\"}", false},
      {"a key named twice", R"({"a":1,"a":2})", false},
      {"unterminated", R"({"a":"x)", false},
      {"something after the value", R"({"a":1} x)", false},
      {"nesting too deep",
       std::string(kMaxJsonDepth + 1, '[') + std::string(kMaxJsonDepth + 1, ']'), false},
      {"nesting at the limit", std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']'),
       true},
  };
  for (const Case& c : cases) {
    JsonValue v;
    EXPECT_EQ(parseJson(c.text, &v), c.valid) << c.name;
  }
}

TEST(IpdbJson, DecodesStringsAndReadsPlainUnsignedNumbers) {
  JsonValue v;
  ASSERT_TRUE(parseJson(
      R"({"s":"a\u4e2d\ud83d\ude00\n","n":18446744073709551615,"f":1.0,"m":-1,"z":0})", &v));
  // Fatal, since the next line dereferences the pointer.
  ASSERT_NE(v.member("s"), nullptr);
  EXPECT_EQ(v.member("s")->text, "a\xE4\xB8\xAD\xF0\x9F\x98\x80\n");
  EXPECT_EQ(v.member("none"), nullptr);
  uint64_t n = 0;
  // The largest 64-bit value must pass when it equals the maximum, and fail below against a
  // smaller one.
  EXPECT_TRUE(jsonUnsigned(*v.member("n"), UINT64_MAX, &n));
  EXPECT_EQ(n, UINT64_MAX);
  EXPECT_FALSE(jsonUnsigned(*v.member("n"), UINT32_MAX, &n));
  EXPECT_FALSE(jsonUnsigned(*v.member("f"), UINT32_MAX, &n));
  EXPECT_FALSE(jsonUnsigned(*v.member("m"), UINT32_MAX, &n));
  EXPECT_FALSE(jsonUnsigned(*v.member("s"), UINT32_MAX, &n));
  // Zero is still allowed when the maximum is zero.
  EXPECT_TRUE(jsonUnsigned(*v.member("z"), 0, &n));
  EXPECT_EQ(n, 0u);
}

}  // namespace
}  // namespace gazet
