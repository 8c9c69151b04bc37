#include "gazetfmt/record_appender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "gazetfmt/gazet_format.h"

namespace gazet {
namespace {

// Choosing the kind is the kind table read backwards.
TEST(KindFor, InvertsTheLayoutOfEveryKindThatStoresTexts) {
  for (uint8_t kind = 0; kind < 16; ++kind) {
    if (kind == kRecordRef) continue;
    const KindLayout layout = kindLayout(kind);
    EXPECT_EQ(kindFor(layout.country, layout.area), kind) << int(kind);
  }
  // Two empty texts are the unknown location, never a record reference.
  EXPECT_EQ(kindFor(TextForm::kEmpty, TextForm::kEmpty), kUnknown);
  // Pairs that no kind stores.
  const TextForm none[][2] = {{TextForm::kSpan, TextForm::kSpan},
                              {TextForm::kUnknown, TextForm::kInline},
                              {TextForm::kEmpty, TextForm::kUnknown}};
  for (const auto& pair : none) EXPECT_EQ(kindFor(pair[0], pair[1]), kNoKind);
}

// Every kind written through the appender, behind header room in the same
// buffer, and decoded back: its head, its length in every width, the kind
// that decides its texts and the texts themselves.
TEST(RecordAppender, EveryKindRoundTripsThroughTheDecoder) {
  constexpr size_t kBase = 5;  // room in front of the area, as the header's
  const uint32_t lengths[] = {0, 1, 0xFF, 0x100, 0xFFFF, 0x10000, 0xFFFFFF, 0x1000000, 0xFFFFFFFF};
  Bytes out(kBase, 0xEE);

  // A complete record whose texts the references name and a kind-4 record
  // stands for.
  RecordAppender first(out, kBase, 1, 7);
  const uint32_t cn = first.inlineText("CN");
  const uint32_t bj = first.inlineText("BJ");
  const uint32_t target = first.offset();
  ASSERT_EQ(first.finish(kindFor(TextForm::kInline, TextForm::kInline)), 1u + 1 + 3 + 3);
  EXPECT_EQ(target, 0u);

  struct Written {
    uint8_t kind;
    uint32_t offset, length, size;
    std::string country, area;  // the texts it stores or names
  };
  std::vector<Written> written;
  for (uint8_t kind = 0; kind < 16; ++kind) {
    const uint32_t length = lengths[kind % std::size(lengths)];
    const uint8_t spanFlag = kind % 2;
    RecordAppender r(out, kBase, spanFlag, length);
    Written w{kind, r.offset(), length, 0, {}, {}};
    uint8_t chosen = kRecordRef;
    if (kind == kRecordRef) {
      r.reference(target);
      w.country = "CN";
      w.area = "BJ";
    } else {
      const KindLayout layout = kindLayout(kind);
      auto part = [&](TextForm form, const std::string& fresh, uint32_t earlier,
                      const std::string& earlierText, std::string* text) {
        if (form == TextForm::kInline) {
          r.inlineText(fresh);
          *text = fresh;
        } else if (form == TextForm::kRef) {
          r.reference(earlier);
          *text = earlierText;
        }
      };
      part(layout.country, "c" + std::to_string(kind), cn, "CN", &w.country);
      part(layout.area, "a" + std::to_string(kind), bj, "BJ", &w.area);
      chosen = kindFor(layout.country, layout.area);
    }
    ASSERT_EQ(chosen, kind);
    w.size = r.finish(chosen);
    EXPECT_EQ(w.size, out.size() - kBase - w.offset) << int(kind);
    written.push_back(w);
  }
  ASSERT_TRUE(std::all_of(out.begin(), out.begin() + kBase, [](uint8_t b) { return b == 0xEE; }));

  const ByteSpan area = ByteSpan(out).subspan(kBase);
  for (const Written& w : written) {
    SCOPED_TRACE(int(w.kind));
    DecodedRecord d;
    ASSERT_TRUE(decodeRecord(area, w.offset, &d));
    EXPECT_EQ(d.head.kind, w.kind);
    EXPECT_EQ(d.head.spanFlag, w.kind % 2);
    EXPECT_EQ(d.head.lengthWidth, lengthWidthFor(w.length));
    EXPECT_EQ(d.length, w.length);
    EXPECT_EQ(d.kind, w.kind == kRecordRef ? uint8_t(kInlineInline) : w.kind);
    const KindLayout layout = kindLayout(d.kind);
    EXPECT_EQ(d.country.form, layout.country);
    EXPECT_EQ(d.area.form, layout.area);
    auto text = [&](const DecodedText& t) {
      return t.form == TextForm::kInline || t.form == TextForm::kRef
                 ? std::string(textAt(area, t.areaOffset))
                 : std::string();
    };
    EXPECT_EQ(text(d.country), w.country);
    EXPECT_EQ(text(d.area), w.area);
  }
}

}  // namespace
}  // namespace gazet
