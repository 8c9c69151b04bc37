#include "export/record_encoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gazetfmt/gazet_format.h"
#include "tests/kit/model_builder.h"

namespace gazet {
namespace {

// Expected record bytes, written the way the format describes them.
struct Bytes_ {
  Bytes b;
  Bytes_& head(uint8_t kind, uint8_t spanFlag = 0, uint8_t width = 0) {
    b.push_back(RecordHead{kind, spanFlag, width}.pack());
    return *this;
  }
  Bytes_& length(uint32_t v, unsigned width) {
    appendUVar(b, v, width);
    return *this;
  }
  Bytes_& text(std::string_view t) {
    for (char c : t) b.push_back(uint8_t(c));
    b.push_back(0);
    return *this;
  }
  Bytes_& ref(uint32_t offset) {
    appendU24(b, offset);
    return *this;
  }
};
Bytes_ rec() { return Bytes_(); }

struct Step {
  const char* country;
  const char* area;
  uint8_t spanFlag;
  int inheritsFrom;  // index of an earlier step that is the covering span record, or -1
  uint32_t offset;   // expected area offset
  Bytes_ bytes;      // expected bytes
  uint32_t start = 0, end = 0;
};

// Encodes the steps in order into one area and checks each record's bytes.
void runSteps(std::vector<Step> steps) {
  ModelBuilder builder;
  for (const Step& s : steps) builder.range(s.start, s.end, s.country, s.area);
  Model& model = builder.model();
  const uint32_t empty = internEmptyLocation(model);
  RecordArea area;
  RecordEncoder encoder{model, area, empty};
  std::vector<EncodedRecord> encoded;
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    const RangeRecord& range = model.ranges.records[i];
    EncodedRecord r{s.start, s.end, range.locationId, countryIdOf(model, range),
                    areaIdOf(model, range)};
    const EncodedRecord* span = s.inheritsFrom >= 0 ? &encoded[size_t(s.inheritsFrom)] : nullptr;
    encodeRecord(encoder, &r, s.spanFlag, span != nullptr, span);
    encoded.push_back(r);
    std::string what = std::to_string(i) + ": " + s.country + "/" + s.area;
    ASSERT_EQ(r.offset, s.offset) << what;
    ASSERT_EQ(r.size, s.bytes.b.size()) << what;
    ASSERT_EQ(area.size(), uint64_t(r.offset) + r.size) << what;
    EXPECT_EQ(Bytes(area.bytes.begin() + std::ptrdiff_t(r.offset), area.bytes.end()), s.bytes.b) << what;
  }
}

TEST(RecordEncoder, CompleteKindsReferencesAndRecordReferences) {
  runSteps({
      {"CN", "BJ", 0, -1, 0, rec().head(0).text("CN").text("BJ")},  // CN@1 BJ@4
      {"CN", "SH", 0, -1, 7, rec().head(1).ref(1).text("SH")},       // SH@11
      {"US", "BJ", 0, -1, 14, rec().head(2).text("US").ref(4)},      // US@15
      {"US", "SH", 0, -1, 21, rec().head(3).ref(15).ref(11)},
      {"CN", "BJ", 0, -1, 28, rec().head(4).ref(0)},  // the location stored whole at 0
      {"JP", "", 0, -1, 32, rec().head(5).text("JP")},  // JP@33
      {"US", "", 0, -1, 36, rec().head(6).ref(15)},
      {"", "KR", 0, -1, 40, rec().head(7).text("KR")},  // KR@41
      {"", "BJ", 0, -1, 44, rec().head(8).ref(4)},
      {"", "", 0, -1, 48, rec().head(9)},
      // A text first stored as an area text serves later as a country text.
      {"KR", "JP", 0, -1, 49, rec().head(3).ref(41).ref(33)},
      // Two equal new texts: the area refers into the same record.
      {"XX", "XX", 0, -1, 56, rec().head(2).text("XX").ref(57)},
      // Span records refer to complete records the same way.
      {"CN", "BJ", 1, -1, 63, rec().head(4, 1, 2).length(0x100, 2).ref(0), 0, 0x100},
      {"", "", 1, -1, 69, rec().head(9, 1, 1).length(0xFF, 1), 0x100, 0x1FF},
  });
}

TEST(RecordEncoder, InheritingKindsAndWhatFollowsThem) {
  runSteps({
      {"CN", "BJ", 1, -1, 0, rec().head(0, 1).text("CN").text("BJ")},  // span: CN@1 BJ@4
      {"CN", "GZ", 0, 0, 7, rec().head(10).text("GZ")},                // GZ@8
      {"HK", "", 0, -1, 11, rec().head(5).text("HK")},                 // HK@12
      {"CN", "HK", 0, 0, 15, rec().head(11).ref(12)},
      {"CN", "", 0, 0, 19, rec().head(12)},
      {"TW", "BJ", 0, 0, 20, rec().head(13).text("TW")},
      {"GZ", "BJ", 0, 0, 24, rec().head(14).ref(8)},
      {"", "BJ", 0, 0, 28, rec().head(15)},
      // A record that inherited cannot be the target of a record reference:
      // the location is stored again, whole, or inheriting again.
      {"CN", "GZ", 0, -1, 29, rec().head(3).ref(1).ref(8)},
      {"CN", "", 0, 0, 36, rec().head(12)},
      // Once stored whole, every later record of the location refers to it.
      {"CN", "GZ", 0, 0, 37, rec().head(4).ref(29)},
      {"CN", "GZ", 1, -1, 41, rec().head(4, 1).ref(29)},
  });
}

TEST(RecordEncoder, LengthWidthAtItsBoundaries) {
  struct Case {
    uint32_t start, end;
    uint8_t width;
  } cases[] = {
      {5, 5, 0},       {0, 0xFF, 1},         {1, 0x101, 2},        {0, 0xFFFF, 2},
      {0x10, 0x10010, 3}, {0, 0xFFFFFF, 3},  {0, 0x1000000, 4},    {0, 0xFFFFFFFF, 4},
  };
  for (const Case& c : cases) {
    Model model;
    const uint32_t empty = internEmptyLocation(model);
    RecordArea area;
    RecordEncoder encoder{model, area, empty};
    EncodedRecord r{c.start, c.end, empty, 0, 0};
    encodeRecord(encoder, &r, 0, false, nullptr);
    EXPECT_EQ(Bytes(area.bytes.begin(), area.bytes.end()), rec().head(9, 0, c.width).length(c.end - c.start, c.width).b)
        << c.start << ".." << c.end;
  }
}

TEST(RecordEncoder, OffsetsCountFromTheAreaBaseNotTheBuffer) {
  ModelBuilder builder;
  builder.add(0, "CN", "BJ");
  Model& m = builder.model();
  RecordArea area;
  area.bytes.resize(kGazetHeaderSize);  // room for the header in front
  area.base = kGazetHeaderSize;
  RecordEncoder encoder{m, area, internEmptyLocation(m)};
  const RangeRecord& range = m.ranges.records[0];
  EncodedRecord first{0, 0, range.locationId, countryIdOf(m, range), areaIdOf(m, range)};
  EncodedRecord second = first;
  encodeRecord(encoder, &first, 1, false, nullptr);
  encodeRecord(encoder, &second, 0, false, nullptr);
  EXPECT_EQ(first.offset, 0u);
  EXPECT_EQ(m.texts.entries[countryIdOf(m, range)].outputOffset, 1);
  EXPECT_EQ(second.offset, 7u);
  EXPECT_EQ(Bytes(area.bytes.begin() + kGazetHeaderSize + 7, area.bytes.end()), rec().head(4).ref(0).b);
}

}  // namespace
}  // namespace gazet
