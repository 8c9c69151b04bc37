#include "lookup/source_check.h"

#include <string_view>

#include "common/console.h"
#include "common/dotted_address.h"
#include "library/include/rarudideza.h"
#include "source/source_image.h"
#include "source/source_reader.h"

namespace gazet {
namespace {

// GBK bytes of "未知数据", the library's country text of an empty range.
constexpr std::string_view kUnknownCountry = "\xCE\xB4\xD6\xAA\xCA\xFD\xBE\xDD";
// The library answers with at most this many bytes of a text.
constexpr size_t kMaxAnswerText = 1023;
constexpr uint64_t kReportedFailures = 10;

std::string_view cut(std::string_view text) { return text.substr(0, kMaxAnswerText); }

std::string shown(std::string_view gbk) {
  std::string utf8;
  if (consoleCharset() == ConsoleCharset::kUtf8 && gbkToUtf8(gbk, &utf8)) return utf8;
  return std::string(gbk);
}

void printFailure(uint32_t address, std::string_view wantCountry, std::string_view wantArea,
                  const LocationResult* got) {
  ConsoleLine()
      .raw(formatDottedAddress(address))
      .text("\t应为 ")
      .raw(shown(wantCountry))
      .raw("/")
      .raw(shown(wantArea))
      .text(", 得到 ")
      .raw(shown(got->country))
      .raw("/")
      .raw(shown(got->area))
      .end();
}

}  // namespace

bool checkAgainstSource(const std::string& qqwryPath, const std::string& discardText,
                        CheckCounts* counts) {
  SourceImage image;
  Model model;
  if (!loadSource(qqwryPath, &image) || !readSource(image, qqwryPath, discardText, &model)) {
    return false;
  }
  for (const RangeRecord& range : model.ranges.records) {
    std::string_view wantCountry = kUnknownCountry, wantArea;
    if (hasPlace(range)) {
      wantCountry = cut(countryText(model, range));
      wantArea = cut(areaText(model, range));
    }
    bool ok = true;
    for (uint32_t address : {range.start, range.start + (range.end - range.start) / 2, range.end}) {
      const LocationResult* got = GetAddressInt(address);
      if (got->country == wantCountry && got->area == wantArea) continue;
      if (ok && counts->failed < kReportedFailures) printFailure(address, wantCountry, wantArea, got);
      ok = false;
    }
    ++counts->ranges;
    if (!ok) ++counts->failed;
  }
  ConsoleLine()
      .text("检查了")
      .number(counts->ranges)
      .text("个地址段, ")
      .number(counts->failed)
      .text("个不符")
      .end();
  return true;
}

}  // namespace gazet
