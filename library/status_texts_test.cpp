#include "library/status_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "common/console.h"
#include "library/include/rarudideza.h"
#include "library/load_report.h"

namespace gazet {
namespace {

// The GBK texts are written byte by byte: each must be exactly what the
// system's converter (iconv, or code page 936 on Windows) makes of its
// UTF-8 text.
TEST(StatusTexts, EachGbkTextIsTheGbkEncodingOfItsUtf8Text) {
  std::vector<StatusText> rows(statusTexts().begin(), statusTexts().end());
  rows.push_back(statusTextOf(-1));  // the text of an unknown code
  for (const StatusText& row : rows) {
    std::string gbk;
    ASSERT_TRUE(utf8ToGbk(row.utf8, &gbk)) << row.utf8;
    EXPECT_EQ(std::string(row.gbk), gbk) << row.utf8;
  }
}

TEST(StatusTexts, EveryCodeUpToTheLastHasOneRowAndLoadsMapBack) {
  std::set<int> codes;
  for (const StatusText& row : statusTexts()) {
    EXPECT_TRUE(codes.insert(row.code).second) << "code " << row.code << " twice";
    EXPECT_EQ(&statusTextOf(row.code), &row);
    if (row.load) {
      EXPECT_EQ(&statusTextOf(*row.load), &row) << row.utf8;
    }
  }
  EXPECT_EQ(*codes.begin(), GAZET_OK);
  EXPECT_EQ(int(codes.size()), *codes.rbegin() + 1);  // no gap
  EXPECT_STREQ(statusTextOf(*codes.rbegin() + 1).utf8, "未知状态");
  EXPECT_STREQ(statusTextOf(-1).utf8, "未知状态");
}

TEST(LoadReport, PathFailuresShowThePathUnderTheirCaptionOthersTheTextAlone) {
  const std::string path = "/data/\xB1\xB1/gazet.dat";  // a path's bytes stay as given
  struct Case {
    LoadStatus status;
    bool gbk;
    const char* text;
    const char* caption;  // nullptr: none
    std::string line;
  } cases[] = {
      {LoadStatus::kCannotOpen, false, path.c_str(), "无法打开文件", "无法打开文件: " + path + "\n"},
      {LoadStatus::kCannotRead, true, path.c_str(), "\xCE\xDE\xB7\xA8\xB6\xC1\xC8\xEB\xCE\xC4\xBC\xFE",
       "\xCE\xDE\xB7\xA8\xB6\xC1\xC8\xEB\xCE\xC4\xBC\xFE: " + path + "\n"},
      {LoadStatus::kDamaged, false, "Gazet.dat文件已损坏,请重新下载.", nullptr, "Gazet.dat文件已损坏,请重新下载.\n"},
      {LoadStatus::kNoMemory, true, "\xCE\xDE\xB7\xA8\xB7\xD6\xC5\xE4\xC4\xDA\xB4\xE6", nullptr,
       "\xCE\xDE\xB7\xA8\xB7\xD6\xC5\xE4\xC4\xDA\xB4\xE6\n"},
  };
  for (const Case& c : cases) {
    LoadMessage m = loadMessageFor(c.status, path.c_str(), c.gbk);
    EXPECT_STREQ(m.text, c.text) << c.line;
    EXPECT_STREQ(m.caption, c.caption) << c.line;
    char line[128];
    ASSERT_EQ(formatMessageLine(m, line, sizeof line), c.line.size());
    EXPECT_EQ(std::string(line), c.line);
  }
}

// A room too small keeps the line's start, terminated, and still counts the
// whole line (the shell then takes a block of that size).
TEST(LoadReport, LineCutToTheRoomCountsItsWholeLength) {
  const LoadMessage m = loadMessageFor(LoadStatus::kCannotOpen, "/a/gazet.dat", false);
  const std::string whole = "无法打开文件: /a/gazet.dat\n";
  for (size_t room : {size_t(0), size_t(1), size_t(5), whole.size(), whole.size() + 1}) {
    char line[64];
    std::memset(line, 'x', sizeof line);
    EXPECT_EQ(formatMessageLine(m, line, room), whole.size()) << room;
    if (room == 0) {
      EXPECT_EQ(line[0], 'x');
      continue;
    }
    EXPECT_EQ(std::string(line), whole.substr(0, room - 1)) << room;
  }
}

}  // namespace
}  // namespace gazet
