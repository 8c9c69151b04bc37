#include "lookup/source_check.h"

#include <string_view>

#include "common/console.h"
#include "common/dotted_format.h"
#include "source/source_image.h"
#include "source/source_reader.h"
#include "tool/source_messages.h"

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
                  std::string_view gotCountry, std::string_view gotArea) {
  ConsoleLine()
      .raw(formatDottedAddress(address))
      .text("\t应为 ")
      .raw(shown(wantCountry))
      .raw("/")
      .raw(shown(wantArea))
      .text(", 得到 ")
      .raw(shown(gotCountry))
      .raw("/")
      .raw(shown(gotArea))
      .end();
}

}  // namespace

bool checkAgainstSource(const LibraryBinding& lib, const gazet_db* db,
                        const std::string& sourcePath, const std::string& discardText,
                        CheckCounts* counts) {
  SourceImage image;
  Model model;
  SourceOutcome outcome = loadSource(sourcePath, &image);
  if (outcome.ok()) outcome = readSource(image, sourcePath, SourceRequest{discardText}, &model);
  printSourceOutcome(outcome, discardText);
  if (!outcome.ok()) return false;
  for (const RangeRecord& range : model.ranges.records) {
    std::string_view wantCountry = kUnknownCountry, wantArea;
    if (hasPlace(range)) {
      wantCountry = countryText(model, range);
      wantArea = areaText(model, range);
    }
    bool ok = true;
    for (uint32_t address : {range.start, range.start + (range.end - range.start) / 2, range.end}) {
      gazet_answer a;
      lib.lookup(db, address, &a);
      std::string_view country(a.country, a.country_length), area(a.area, a.area_length);
      bool inRange = a.first <= address && address <= a.last;
      const LocationResult* classic = lib.getAddressInt(address);
      if (inRange && country == wantCountry && area == wantArea &&
          classic->country == cut(wantCountry) && classic->area == cut(wantArea)) {
        continue;
      }
      if (ok && counts->failed < kReportedFailures) {
        bool handleWrong = !inRange || country != wantCountry || area != wantArea;
        printFailure(address, wantCountry, wantArea, handleWrong ? country : classic->country,
                     handleWrong ? area : classic->area);
      }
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
