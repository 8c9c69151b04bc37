/*
 * Tests number formatting, codeset names and the conversions between UTF-8 and GBK, with the
 * expected GBK spelled as byte escapes. The charset and the locale belong to the whole process, so
 * the tests that depend on them set them first. Both tests that set the charset leave it at UTF-8.
 */
#include "common/console.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace gazet {
namespace {

TEST(Console, GeneralFormatMatchesStreamDefault) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {
      {0.0f, "0"},        {1.5f, "1.5"},         {62.5f, "62.5"},
      {100.0f, "100"},    {31.25f, "31.25"},     {float(100.0 / 3.0), "33.3333"},
      {0.001f, "0.001"},  {1234567.0f, "1.23457e+06"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatGeneral(c.value), c.text);
}

TEST(Console, GbkCodesetNames) {
  for (const char* name : {"GBK", "gb2312", "GB18030", "CP936"}) EXPECT_TRUE(isGbkCodeset(name));
  // The empty name fails on its length, before any letters are compared.
  for (const char* name : {"UTF-8", "ANSI_X3.4-1968", "BIG5", ""}) EXPECT_FALSE(isGbkCodeset(name));
}

TEST(Console, TextsAreConvertedOnlyForAGbkConsole) {
  setConsoleCharset(ConsoleCharset::kGbk);
  EXPECT_EQ(consoleText("共有"), "\xB9\xB2\xD3\xD0");
  EXPECT_EQ(ConsoleLine().raw("a/b").text("文件有损坏").bytes(),
            "a/b\xCE\xC4\xBC\xFE\xD3\xD0\xCB\xF0\xBB\xB5");
  setConsoleCharset(ConsoleCharset::kUtf8);
  EXPECT_EQ(consoleText("共有"), "共有");
}

TEST(Console, Utf8GbkRoundTrip) {
  std::string gbk, back;
  ASSERT_TRUE(utf8ToGbk("北京市", &gbk));
  EXPECT_EQ(gbk, "\xB1\xB1\xBE\xA9\xCA\xD0");
  ASSERT_TRUE(gbkToUtf8(gbk, &back));
  EXPECT_EQ(back, "北京市");
  // The byte 0xFF occurs nowhere in valid UTF-8.
  EXPECT_FALSE(utf8ToGbk("\xFF\xFE", &gbk));
  // A character GBK lacks fails instead of becoming a stand-in such as '?'.
  EXPECT_FALSE(utf8ToGbk("a\xF0\x9F\x98\x80", &gbk));
  EXPECT_FALSE(gbkToUtf8("\xB1", &back));  // a lead byte without its trail
}

TEST(Console, DiscardArgumentInAUtf8LocaleBecomesGbk) {
  // Copied into a string, because a later setlocale call may overwrite the text the pointer refers
  // to.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  // On POSIX the argument is converted only when both this charset and the locale's codeset are
  // UTF-8; with either one different, its bytes come back unchanged.
  setConsoleCharset(ConsoleCharset::kUtf8);
  struct Case {
    const char* argument;
    const char* discard;
  } cases[] = {
      {"北京", "\xB1\xB1\xBE\xA9"},
      // Mostly ASCII: the validity check widens each of these to 4 bytes.
      {"Microsoft公司", "Microsoft\xB9\xAB\xCB\xBE"},
      {"CZ88.NET", "CZ88.NET"},
      {"", ""},  // nothing to discard
      {"\xB1\xB1\xBE\xA9", "\xB1\xB1\xBE\xA9"},  // not UTF-8: taken as given
  };
  for (const Case& c : cases) EXPECT_EQ(discardTextFromArgument(c.argument), c.discard) << c.argument;
  std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
}  // namespace gazet
