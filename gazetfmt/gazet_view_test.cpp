/*
 * Checks how an address resolves against a hand-built image, and that an image cut short is
 * refused. sampleImage fills one record area and two entry lists; build lays them out as header,
 * area, span index and detail index, leaving either index empty on request. The rules test opens
 * such an image for each case and compares the country/area string from answer, so one table
 * covers spans and details together and apart.
 */
#include "gazetfmt/gazet_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gazet {
namespace {

// A hand-made plain image: three spans (the last one with spanFlag clear)
// and detail records of the kinds that take a text from their span.
struct Image {
  Bytes area;
  std::vector<IndexEntry> spans, details;

  // Writes only the head byte and the length; the caller appends the body that the kind needs
  // before starting another record. The returned offset counts from the start of the area, not of
  // the image.
  uint32_t record(uint8_t kind, uint8_t spanFlag, uint32_t length) {
    uint32_t at = uint32_t(area.size());
    uint8_t width = lengthWidthFor(length);
    area.push_back(RecordHead{kind, spanFlag, width}.pack());
    appendUVar(area, length, width);
    return at;
  }
  uint32_t text(const char* t) {
    uint32_t at = uint32_t(area.size());
    for (const char* p = t; *p; ++p) area.push_back(uint8_t(*p));
    area.push_back(0);
    return at;
  }
  Bytes build(bool withSpans, bool withDetails) const {
    std::vector<IndexEntry> s = withSpans ? spans : std::vector<IndexEntry>();
    std::vector<IndexEntry> d = withDetails ? details : std::vector<IndexEntry>();
    GazetHeader h;
    h.spanIndexOffset = uint32_t(kGazetHeaderSize + area.size());
    // The number of the last entry, not a count: three spans give 2, and an empty list wraps to
    // 0xFFFFFFFF.
    h.spanIndexLast = uint32_t(s.size() - 1);
    h.detailIndexOffset = h.spanIndexOffset + uint32_t(7 * s.size());
    h.detailIndexLast = uint32_t(d.size() - 1);
    Bytes image(kGazetHeaderSize);
    h.encodeTo(image.data());
    image.insert(image.end(), area.begin(), area.end());
    // Spans go first, because detailIndexOffset was computed as the end of the span index: 7 bytes
    // an entry, 21 for three spans.
    for (const auto* list : {&s, &d}) {
      for (const IndexEntry& e : *list) {
        size_t at = image.size();
        image.resize(at + kIndexEntrySize);
        e.encodeTo(image.data() + at);
      }
    }
    return image;
  }
};

Image sampleImage() {
  Image m;
  m.spans.push_back({10, m.record(kInlineInline, 1, 9)});  // 10..19 CN/BJ
  uint32_t cn = m.text("CN");
  m.text("BJ");
  m.spans.push_back({20, m.record(kInlineEmpty, 1, 9)});  // 20..29 US/""
  uint32_t us = m.text("US");
  m.spans.push_back({30, m.record(kRefEmpty, 0, 9)});  // 30..39 US/"", details not consulted
  appendU24(m.area, us);
  // Length 0 makes this detail and the next cover one address each, 12 and 14, so 13 falls between
  // them. Neither kind stores a text, so no body follows.
  m.details.push_back({12, m.record(kSpanEmpty, 0, 0)});
  m.details.push_back({14, m.record(kEmptySpan, 0, 0)});
  m.details.push_back({25, m.record(kSpanInline, 0, 0)});
  m.text("SH");
  m.details.push_back({27, m.record(kUnknown, 0, 0)});
  // Lies inside the span 30..39, whose flag is clear, so it answers only when the span index is
  // empty: 35 gives US/ with spans, 36 gives CN/CN without.
  m.details.push_back({35, m.record(kRefRef, 0, 1)});  // 35..36 CN/CN
  appendU24(m.area, cn);
  appendU24(m.area, cn);
  m.details.push_back({45, m.record(kSpanInline, 0, 0)});  // beyond every span
  m.text("GZ");
  return m;
}

// An unknown text prints as "?" and an empty one as nothing, which keeps "?/" and "/BJ" distinct
// in the table.
std::string answer(const GazetView& view, uint32_t address) {
  ResolvedLocation r;
  if (!resolveAddress(view, address, &r)) return "<undecodable>";
  auto text = [&](const DecodedText& t) {
    if (t.form == TextForm::kUnknown) return std::string("?");
    if (t.form == TextForm::kEmpty) return std::string();
    return std::string(textAt(view.recordArea, t.areaOffset));
  };
  return text(r.country) + "/" + text(r.area);
}

TEST(GazetView, ResolutionRules) {
  struct Case {
    bool spans, details;
    uint32_t address;
    const char* want;
    const char* what;
  } cases[] = {
      {true, true, 0, "CN/BJ", "below the first span's start: the first span answers"},
      {true, true, 10, "CN/BJ", "a span's start"},
      {true, true, 19, "CN/BJ", "a span's end"},
      {true, true, 12, "CN/", "kind 12: the span's country, an empty area"},
      {true, true, 13, "CN/BJ", "between two detail ranges: the span stands"},
      {true, true, 14, "/BJ", "kind 15: an empty country, the span's area"},
      {true, true, 25, "US/SH", "kind 10: the span's country, its own area"},
      {true, true, 27, "?/", "kind 9: the unknown location"},
      {true, true, 28, "US/", "a span record with an empty area"},
      {true, true, 35, "US/", "spanFlag clear: the detail index is not consulted"},
      {true, true, 40, "?/", "above the last span, no detail range"},
      {true, true, 45, "?/GZ", "kind 10 without a span: the unknown country"},
      {true, true, 0xFFFFFFFF, "?/", "the top address"},
      {false, true, 12, "?/", "no spans: kind 12 takes the unknown country"},
      {false, true, 36, "CN/CN", "no spans: the detail range answers alone"},
      {false, true, 11, "?/", "no spans, below the first detail range"},
      {true, false, 12, "CN/BJ", "no details: the span answers alone"},
      {false, false, 12, "?/", "both indexes empty"},
  };
  Image m = sampleImage();
  for (const Case& c : cases) {
    Bytes image = m.build(c.spans, c.details);
    GazetView view;
    ASSERT_TRUE(openGazetView(ByteSpan(image), &view));
    EXPECT_EQ(answer(view, c.address), c.want) << c.what;
  }
}

TEST(GazetView, RejectsIndexesOutsideTheImage) {
  Bytes image = sampleImage().build(true, true);
  GazetView view;
  EXPECT_TRUE(openGazetView(ByteSpan(image), &view));
  EXPECT_FALSE(openGazetView(ByteSpan(image.data(), image.size() - 1), &view));
  // Nine index entries of 7 bytes take 63 bytes, so a 56-byte prefix cannot hold both indexes.
  EXPECT_FALSE(openGazetView(ByteSpan(image.data(), 56), &view));
}

}  // namespace
}  // namespace gazet
