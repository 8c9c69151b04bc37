/*
 * Builds the nested map that describes one range, as value ids of a shared data section. The
 * constructor makes the key strings and the place texts once; recordOf then combines them with the
 * converted location texts of the given pool. Values made from a single text are cached, and a
 * missing one travels upwards as kNoValue until the pair that would hold it is dropped. Nothing is
 * written out here: the caller stores the id it gets back.
 */
#include "export/mmdb_records.h"

#include <array>
#include <string>

#include "common/charset.h"
#include "common/lossy_gbk.h"

namespace gazet {
namespace {

// Every text of the pool converted in one call: the texts joined by zero
// bytes, which no text holds and which both charsets keep as they are.
// Empty when a text is no GBK (the caller converts them one by one).
std::vector<std::string> convertAll(const InternedTexts& pool) {
  // Each text is closed by a zero, the last one too, so empty texts survive the split: "a" and ""
  // become a, 0, 0 and come back as two pieces.
  std::string joined;
  joined.reserve(pool.totalBytes);
  for (const TextEntry& e : pool.entries) {
    joined.append(e.text);
    joined.push_back('\0');
  }
  std::string utf8;
  std::vector<std::string> texts;
  if (!gbkToUtf8(joined, &utf8)) return texts;
  texts.reserve(pool.entries.size());
  size_t from = 0;
  for (size_t end = utf8.find('\0'); end != std::string::npos; end = utf8.find('\0', from)) {
    texts.emplace_back(utf8, from, end - from);
    from = end + 1;
  }
  // The result is matched to the pool by index, so a differing count would shift texts to wrong
  // entries; an empty result sends the caller to the conversion one by one.
  if (texts.size() != pool.entries.size()) texts.clear();
  return texts;
}

}  // namespace

MmdbRecords::MmdbRecords(MmdbDataSection& data, const PlaceDetails* details)
    : data_(data), details_(details) {
  gazet_ = data.string("gazet");
  country_ = data.string("country");
  area_ = data.string("area");
  continent_ = data.string("continent");
  code_ = data.string("code");
  isoCode_ = data.string("iso_code");
  names_ = data.string("names");
  zhCn_ = data.string("zh-CN");
  subdivisions_ = data.string("subdivisions");
  city_ = data.string("city");
  district_ = data.string("district");
  traits_ = data.string("traits");
  isp_ = data.string("isp");
  organization_ = data.string("organization");
  // Without details both tables below stay empty, so field and textValue must not be called;
  // recordOf checks the pointer first.
  if (details == nullptr) return;
  placeTexts_.reserve(details->texts.entries.size());
  for (const TextEntry& e : details->texts.entries) {
    placeTexts_.push_back(e.text.empty() ? kNoValue : data.string(e.text));
  }
  // kNotMade differs from kNoValue so that an empty text, once looked at, counts as settled and is
  // not worked out again.
  std::array<ValueId, kTextValueCount> notMade;
  notMade.fill(kNotMade);
  textValues_.assign(details->texts.entries.size(), notMade);
}

// A pool is recognised by its address, so it must stay in place and unchanged while this object is
// in use. The returned reference points into converted_ and may dangle once a further pool is
// added.
const std::vector<MmdbDataSection::ValueId>& MmdbRecords::utf8ValuesOf(const InternedTexts& gbkTexts) {
  for (const ConvertedPool& c : converted_) {
    if (c.pool == &gbkTexts) return c.values;
  }
  std::vector<std::string> utf8 = convertAll(gbkTexts);
  std::vector<ValueId> values;
  values.reserve(gbkTexts.entries.size());
  for (size_t i = 0; i < gbkTexts.entries.size(); ++i) {
    // An empty utf8 means the joint conversion failed; the lossy one then yields a string for each
    // text, keeping the values aligned with the pool's entries.
    values.push_back(data_.string(utf8.empty() ? gbkToUtf8Lossy(gbkTexts.entries[i].text) : utf8[i]));
  }
  converted_.push_back(ConvertedPool{&gbkTexts, std::move(values)});
  return converted_.back().values;
}

MmdbDataSection::ValueId MmdbRecords::single(ValueId key, ValueId value) {
  if (value == kNoValue) return kNoValue;
  const MmdbDataSection::Pair pair{key, value};
  return data_.map({&pair, 1});
}

MmdbDataSection::ValueId MmdbRecords::textValue(TextValue kind, uint32_t placeText) {
  // The reference stays valid through the recursive calls below, as they fill other slots of the
  // same row and never resize the table.
  ValueId& known = textValues_[placeText][kind];
  if (known != kNotMade) return known;
  switch (kind) {
    case kZhCn:
      known = single(zhCn_, field(placeText));
      break;
    case kNames:
      known = single(names_, textValue(kZhCn, placeText));
      break;
    // Each kind wraps the one before it: the array holds the names map, which holds the zh-CN map.
    // An empty text gives kNoValue at the innermost step, and each outer step passes it on instead
    // of wrapping it.
    case kSubdivisions: {
      const ValueId names = textValue(kNames, placeText);
      known = names == kNoValue ? kNoValue : data_.array({&names, 1});
      break;
    }
    case kCode:
    case kTextValueCount:
      known = single(code_, field(placeText));
      break;
  }
  return known;
}

MmdbDataSection::ValueId MmdbRecords::recordOf(const InternedTexts& texts, const LocationEntry& location,
                                               uint32_t placeId) {
  const std::vector<ValueId>& utf8 = utf8ValuesOf(texts);
  const MmdbDataSection::Pair answer[] = {{country_, utf8[location.countryId]},
                                          {area_, utf8[location.areaId]}};
  // At most seven are used: gazet and the six groups of place fields.
  std::array<MmdbDataSection::Pair, 8> pairs;
  size_t n = 0;
  pairs[n++] = {gazet_, data_.map(answer)};
  if (placeId != kNoPlace && details_ != nullptr) {
    const PlaceFields& f = details_->places[placeId];
    auto add = [&](ValueId key, ValueId value) {
      if (value != kNoValue) pairs[n++] = {key, value};
    };
    // Maps of two optional pairs.
    auto both = [&](ValueId key1, ValueId value1, ValueId key2, ValueId value2) {
      // The pairs present are packed to the front, so the first k are valid whichever is missing.
      // With neither, the result is kNoValue rather than an empty map, and add then leaves out the
      // key.
      MmdbDataSection::Pair two[2];
      size_t k = 0;
      if (value1 != kNoValue) two[k++] = {key1, value1};
      if (value2 != kNoValue) two[k++] = {key2, value2};
      return k == 0 ? kNoValue : data_.map({two, k});
    };
    add(continent_, textValue(kCode, f[kContinentCode]));
    // The names key is supplied here, so the value needed is the inner zh-CN map; kNames would
    // nest names twice.
    add(country_, both(isoCode_, field(f[kCountryCode]), names_, textValue(kZhCn, f[kCountryName])));
    add(subdivisions_, textValue(kSubdivisions, f[kRegionName]));
    add(city_, textValue(kNames, f[kCityName]));
    add(district_, textValue(kNames, f[kDistrictName]));
    add(traits_, both(isp_, field(f[kIspDomain]), organization_, field(f[kOwnerDomain])));
  }
  return data_.map({pairs.data(), n});
}

}  // namespace gazet
