/*
 * Reads a database into an IPv4 and an IPv6 model, then asks the library for sample addresses of
 * each range and compares the answers with the model's texts byte for byte, in GBK. Control runs
 * from loadSource through readSource to the IPv4 pass, and to the IPv6 pass only when the model
 * has such ranges and the data for them opens. Both passes add to one CheckCounts, whose failure
 * counters also limit what is printed. GetAddressInt takes no handle, so the same data file must
 * already be loaded for it.
 */
#include "lookup/source_check.h"

#include <string_view>

#include "common/address6_text.h"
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
// Compared with the family's failure counter before that is raised: the tenth failing range is
// still printed, the eleventh only counted.
constexpr uint64_t kReportedFailures = 10;

// Counts bytes, so it may split a two-byte GBK character; the result serves for comparing, not for
// printing.
std::string_view cut(std::string_view text) { return text.substr(0, kMaxAnswerText); }

// Falls back to the GBK bytes when the text does not convert, so a damaged answer still shows up
// in the failure line.
std::string shown(std::string_view gbk) {
  std::string utf8;
  if (consoleCharset() == ConsoleCharset::kUtf8 && gbkToUtf8(gbk, &utf8)) return utf8;
  return std::string(gbk);
}

void printFailure(const std::string& address, std::string_view wantCountry, std::string_view wantArea,
                  std::string_view gotCountry, std::string_view gotArea) {
  ConsoleLine()
      .raw(address)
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

// "检查了N个地址段, M个不符", after `family` ("IPv4: ") when it is not empty.
void printCounts(const char* family, uint64_t ranges, uint64_t failed) {
  ConsoleLine()
      .text(family)
      .text("检查了")
      .number(ranges)
      .text("个地址段, ")
      .number(failed)
      .text("个不符")
      .end();
}

void checkIpv4(const LibraryBinding& lib, const gazet_db* db, const Model& model, CheckCounts* counts) {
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
      // The answer's range need only contain the address, not equal the source's range. The
      // handle's texts are compared whole, the classic ones with the cut form.
      if (inRange && country == wantCountry && area == wantArea &&
          classic->country == cut(wantCountry) && classic->area == cut(wantArea)) {
        continue;
      }
      // While ok is still true this is the range's first wrong answer, so a range prints one line
      // at most.
      if (ok && counts->failed < kReportedFailures) {
        // The handle's texts are shown if the handle is at fault, otherwise the classic ones. When
        // only the answer's range is wrong, both sides of the line read alike.
        bool handleWrong = !inRange || country != wantCountry || area != wantArea;
        printFailure(formatDottedAddress(address), wantCountry, wantArea,
                     handleWrong ? country : classic->country, handleWrong ? area : classic->area);
      }
      ok = false;
    }
    ++counts->ranges;
    if (!ok) ++counts->failed;
  }
}

// The address halfway from `a` to `b` (a <= b), rounded down.
Address6 middle(Address6 a, Address6 b) {
  // 128-bit arithmetic in two halves. From {0, 2^64-2} to {1, 2} the borrow makes the span {0, 4};
  // adding its half, 2, wraps low to 0, and the carry gives {1, 0}.
  const uint64_t borrow = b.low < a.low ? 1 : 0;
  const uint64_t spanHigh = b.high - a.high - borrow, spanLow = b.low - a.low;
  // The lowest bit of the high half moves down to the top of the low one: a span of {1, 0} halves
  // to {0, 2^63].
  const uint64_t halfHigh = spanHigh >> 1, halfLow = (spanLow >> 1) | (spanHigh << 63);
  const uint64_t low = a.low + halfLow;
  return Address6{a.high + halfHigh + (low < a.low ? 1 : 0), low};
}

struct Piece {
  Address6 first, last;
};

// The parts of [start, end] outside ::ffff:0:0/96: one, two or none.
size_t piecesOutsideMapped(Address6 start, Address6 end, Piece out[2]) {
  if (end < kMappedFirst || kMappedLast < start) {
    out[0] = Piece{start, end};
    return 1;
  }
  // The strict comparisons ensure that an address exists before or after the mapped block, so
  // neither step wraps. The whole IPv6 space gives :: to ::fffe:ffff:ffff and ::1:0:0:0 to the
  // last address.
  size_t n = 0;
  if (start < kMappedFirst) out[n++] = Piece{start, predecessor(kMappedFirst)};
  if (kMappedLast < end) out[n++] = Piece{successor(kMappedLast), end};
  return n;
}

std::string address6Text(Address6 address) {
  char text[kAddress6TextSize];
  return std::string(text, formatAddress6(address, text));
}

void checkIpv6(const LibraryBinding& lib, const gazet_db* db, const Model6& model, CheckCounts* counts) {
  for (const RangeRecord6& range : model.ranges.records) {
    Piece pieces[2];
    const size_t pieceCount = piecesOutsideMapped(range.start, range.end, pieces);
    // A range wholly inside the mapped block is not counted in ranges6 either.
    if (pieceCount == 0) continue;
    std::string_view wantCountry = kUnknownCountry, wantArea;
    if (hasPlace(range)) {
      wantCountry = countryText(model, range);
      wantArea = areaText(model, range);
    }
    // Shared by both pieces, so a split range counts as one range and at most one failure.
    bool ok = true;
    for (size_t p = 0; p < pieceCount; ++p) {
      for (Address6 address : {pieces[p].first, middle(pieces[p].first, pieces[p].last), pieces[p].last}) {
        uint8_t bytes[16];
        address6ToBytes(address, bytes);
        // Zeroed because the views below are built before the status is tested.
        gazet_answer6 a{};
        const int status = lib.lookup6(db, bytes, &a);
        std::string_view country(a.country, a.country_length), area(a.area, a.area_length);
        const bool inRange = address6FromBytes(a.first) <= address && address <= address6FromBytes(a.last);
        if (status == GAZET_OK && inRange && country == wantCountry && area == wantArea) continue;
        if (ok && counts->failed6 < kReportedFailures) {
          printFailure(address6Text(address), wantCountry, wantArea, country, area);
        }
        ok = false;
      }
    }
    ++counts->ranges6;
    if (!ok) ++counts->failed6;
  }
}

}  // namespace

// True means the database was read, not that the answers matched: the caller must look at the
// counts, and at checked6 for a skipped IPv6 pass.
bool checkAgainstSource(DataFiles* data, const std::string& sourcePath, const std::string& discardText,
                        CheckCounts* counts) {
  SourceImage image;
  Model model;
  Model6 model6;
  SourceOutcome outcome = loadSource(sourcePath, &image);
  if (outcome.ok()) outcome = readSource(image, sourcePath, SourceRequest{discardText, &model6, nullptr}, &model);
  printSourceOutcome(outcome, discardText);
  if (!outcome.ok()) return false;
  checkIpv4(*data->lib, data->db, model, counts);
  counts->hasIpv6 = !model6.ranges.records.empty();
  if (!counts->hasIpv6) {
    printCounts("", counts->ranges, counts->failed);
    return true;
  }
  printCounts("IPv4: ", counts->ranges, counts->failed);
  // This call can replace data->db, so the handle is read from data again for the IPv6 pass.
  if (!needIpv6(data)) {
    tellIpv6Failure(data);
    ConsoleLine().text("IPv6: 没有IPv6数据, 未检查").end();
    return true;
  }
  counts->checked6 = true;
  checkIpv6(*data->lib, data->db, model6, counts);
  printCounts("IPv6: ", counts->ranges6, counts->failed6);
  return true;
}

}  // namespace gazet
