// make_seeds DIR: writes a seed corpus for each harness into DIR/<harness>/,
// made by the test fixture builders and by the real writer on small models,
// so that the fuzzers start from files that get past the first checks.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/coding.h"
#include "export/gazet_builder.h"
#include "export/gazet6_writer.h"
#include "export/gazet_writer.h"
#include "tests/kit/gazet6_image_builder.h"
#include "tests/kit/gazet_image_builder.h"
#include "tests/kit/ipdb_builder.h"
#include "tests/kit/model6_builder.h"
#include "tests/kit/model_builder.h"
#include "tests/kit/qqwry_builder.h"

namespace gazet {
namespace {

namespace fs = std::filesystem;

class Corpus {
 public:
  Corpus(const fs::path& root, const char* harness) : dir_(root / harness) {
    fs::create_directories(dir_);
  }
  void add(const Bytes& bytes) {
    char name[32];
    std::snprintf(name, sizeof name, "seed-%03zu", count_++);
    std::ofstream out(dir_ / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  size_t count() const { return count_; }

 private:
  fs::path dir_;
  size_t count_ = 0;
};

// ---- QQwry files ----

void qqwrySeeds(Corpus& c) {
  using Q = QqwryBuilder;
  // Redirected texts and locations, a hole, touching equal neighbours.
  c.add(Q().add(0, 255, "CN", "Beijing")
            .add(256, 511, "CN", "Shanghai")
            .add(512, 1023, "CN", "Beijing")
            .add(1024, 2047, "CN", "Beijing")
            .add(4096, 8191, "US", "")
            .add(8192, 8192, "", "")
            .add(8193, 0xFFFF, "  JP ", "Tokyo  ")
            .build());
  // First range above 1 (a gap from 1), the last at the top address, GBK texts.
  c.add(Q().add(5, 99, "\xD6\xD0\xB9\xFA", "\xB1\xB1\xBE\xA9")
            .add(100, 0xFFFFFF, "\xD6\xD0\xB9\xFA", "")
            .add(0x1000000, 0xFFFFFFFF, "\xB1\xB1\xBE\xA9", "\xD6\xD0\xB9\xFA")
            .build());
  // Many ranges over few places, as real files repeat them.
  {
    Q q;
    for (uint32_t i = 0; i < 120; ++i) {
      q.add(i * 256, i * 256 + (i % 7 == 0 ? 100 : 255), "country " + std::to_string(i % 5),
            i % 3 ? "area " + std::to_string(i % 4) : "");
    }
    c.add(q.build());
  }
  // Hand-made location parts: a mode-1 target that begins with 2 (a second
  // redirect), one that begins with 1 (a text of 0x01), an area of 0x01,
  // a leading zero (empty country), then a record of the variant mode 5.
  {
    Q q;
    uint32_t country = q.putText("Country");
    uint32_t area = q.putText("Area");
    uint32_t twice = q.putBytes(Q::redirect(2, country) + Q::redirect(2, area));
    uint32_t oneText = q.putBytes("\x01one" + Q::text("x"));
    uint32_t r1 = q.putRecord(99, Q::redirect(1, twice));
    uint32_t r2 = q.putRecord(199, Q::redirect(1, oneText));
    uint32_t r3 = q.putRecord(299, Q::text("C") + "\x01" + "area");
    q.putU8(0);
    uint32_t r4 = q.putRecord(399, std::string(1, '\0') + Q::redirect(2, area));
    q.entry(0, r1).entry(100, r2).entry(200, r3).entry(300, r4);
    c.add(q.build());
    uint32_t r5 = q.putRecord(499, std::string(1, '\x05') + "junk");
    q.entry(400, r5);
    c.add(q.build());
  }
  // Headers the check refuses: equal offsets, a ragged index, one cut short.
  c.add(Q().add(0, 9, "a", "b").headerOverride(8, 8).build());
  c.add(Q().add(0, 9, "a", "b").add(10, 19, "c", "d").headerOverride(8, 20).build());
  {
    Bytes cut = Q().add(0, 9, "a", "b").add(10, 19, "c", "d").build();
    cut.pop_back();
    c.add(cut);
  }
  // Out of order.
  c.add(Q().add(100, 199, "a", "b").add(150, 299, "c", "d").build());
}

// ---- ipdb files ----

void ipdbSeeds(Corpus& c) {
  using P = IpdbBuilder;
  // IPv4 runs that merge, a hole, GBK-less characters, IPv6 beside them.
  c.add(P().addRange4(0, 255, P::place("中国", "北京", "", "", "", "联通", "CN", "AS"))
            .addRange4(256, 511, P::place("中国", "北京", "", "", "", "联通", "CN"))
            .addRange4(1024, 0xFFFF, P::place(" US ", "", "", "", "owner", ""))
            .addRange4(0x10000, 0xFFFFFFFF, P::place("França"))
            .add6(Address6{0x2001020000000000ull, 0}, 32, P::place("中国", "", "", "", "", "电信"))
            .add6(Address6{0x2400000000000000ull, 0}, 6, P::place("日本"))
            .build());
  // A leaf above the IPv4 subtree; two languages; no v4node.
  c.add(P().add6(Address6{}, 64, P::place("low"))
            .add6(Address6{1ull << 63, 0}, 1, P::place("high"))
            .build());
  {
    P::Parts two = P::place("China", "", "", "", "", "Unicom");
    P::Parts cn = P::place("中国", "", "", "", "", "联通");
    two.insert(two.end(), cn.begin(), cn.end());
    c.add(P().languages({{"EN", 0}, {"CN", 8}})
              .writeV4Node(false)
              .addRange4(0, 0x7FFFFFFF, two)
              .build());
  }
  // Many small prefixes over few data, as real files repeat them.
  {
    P p;
    for (uint32_t i = 0; i < 200; ++i) {
      p.add4(i << 20, 12 + i % 8,
             P::place("country " + std::to_string(i % 5), "", "", "", "",
                      i % 3 ? "isp " + std::to_string(i % 4) : ""));
    }
    c.add(p.build());
  }
  // Refused: no country_name, IPv6 only.
  c.add(P().fields({"region_name", "city_name"}).addRange4(0, 255, {"a", "b"}).build());
  c.add(P().ipVersion(2).add6(Address6{0x20010DB800000000ull, 0}, 32, P::place("x")).build());
}

// ---- gazet.dat images ----

// The prefix of the image harness: the form, then four addresses.
Bytes imageInput(uint8_t form, const Bytes& file) {
  Bytes out{form};
  for (uint32_t a : {0u, 0x100u, 0x7FFFFFFFu, 0xFFFFFFFFu}) appendU32(out, a);
  out.insert(out.end(), file.begin(), file.end());
  return out;
}

// The shared fixture of every inheriting kind, with details of the other
// kinds and widths above the last span.
GazetImageBuilder everyKindImage() {
  using B = GazetImageBuilder;
  B b = inheritingKindsBuilder();
  b.detail(400, b.record(kInlineEmpty, 0, 0x100, {B::text("only country")}));
  b.detail(0x10000, b.record(kEmptyRef, 0, 0xFFFF, {B::ref(b.textOffset("Beijing"))}));
  b.detail(0x30000, b.record(kUnknown, 0, 0x1000000, {}));
  b.addDetail(0x2000000, 0xFFFFFFFF, "top", "same");
  return b;
}

std::vector<Bytes> writtenImages() {
  std::vector<Model> models;
  {
    ModelBuilder m;
    for (uint32_t i = 0; i < 60; ++i) {
      m.add(i * 1000 + 999, "country " + std::to_string(i / 12 % 3),
            i % 4 == 0 ? "area " + std::to_string(i % 5) : "");
    }
    models.push_back(m.take());
  }
  models.push_back(ModelBuilder().startAt(7).add(9, "a", "b").add(19, "", "").add(0xFFFFFFFF, "b", "a").take());
  {
    ModelBuilder m;
    for (uint32_t i = 0; i < 30; ++i) m.add(i * 10 + 9, i % 2 ? "same" : "", i % 3 ? "same" : "");
    models.push_back(m.take());
  }
  std::vector<Bytes> images;
  for (Model& model : models) {
    for (bool useLzma : {false, true}) {
      Model copy = model;
      EncodedGazet encoded;
      HugePageBytes image;
      if (encodeGazetRecords(copy, &encoded) &&
          assembleGazetImage(encoded, copy.ranges.validCount, 0x7DAD7B05, useLzma,
                             PackWatch{}, &image)) {
        images.emplace_back(image.begin(), image.end());
      }
    }
  }
  return images;
}

void imageSeeds(Corpus& c) {
  GazetImageBuilder every = everyKindImage();
  const Bytes plain = every.plain();
  c.add(imageInput(0, plain));
  c.add(imageInput(1, plain));
  c.add(imageInput(2, every.packed()));
  GazetImageBuilder spansOnly;
  spansOnly.addSpan(1000, 0xFFFF, "A", "a").addSpan(0x10000, 0x1FFFF, "B", "b");
  c.add(imageInput(0, spansOnly.plain()));
  GazetImageBuilder detailsOnly;
  detailsOnly.addDetail(0x1000, 0x1FFF, "C", "c").addDetail(0x20000, 0x20000, "D", std::string(1100, 'L'));
  c.add(imageInput(0, detailsOnly.plain()));
  c.add(imageInput(2, detailsOnly.packed()));
  for (const Bytes& image : writtenImages()) {
    GazetHeader h;
    GazetHeader::decodeFrom(ByteSpan(image), &h);
    c.add(imageInput(h.packedFlag == 1 ? 2 : 0, image));
    if (h.packedFlag != 1) c.add(imageInput(1, image));
  }
}

// ---- round-trip models ----

void roundtripSeeds(Corpus& c) {
  // The input is read as a build time, flags, a start, a count and two
  // bytes a range: a few patterns and some noise from a fixed generator.
  uint32_t state = 12345;
  auto next = [&] {
    state = state * 1103515245u + 12345u;
    return uint8_t(state >> 16);
  };
  for (size_t length : {16u, 64u, 150u, 300u}) {
    Bytes noise;
    for (size_t i = 0; i < length; ++i) noise.push_back(next());
    c.add(noise);
  }
  // Forty ranges over the same few places, so that spans form. The
  // harness takes its bytes from the end of the input backwards.
  Bytes spans{0, 0, 0, 0, 0, 40};  // build time, flags (merge, start 0), count
  for (int i = 0; i < 40; ++i) {
    spans.push_back(uint8_t(i % 3));                    // lengths 0, 0xFF, 0x100; no gap
    spans.push_back(uint8_t(i % 5 == 0 ? 0x0A : 0x09));  // ("B", "A") now and then, else ("A", "A")
  }
  std::reverse(spans.begin(), spans.end());
  c.add(spans);
}

// ---- gazet6.dat images and IPv6 round trips ----

// The prefix of the IPv6 image harness: the form, then four addresses.
Bytes image6Input(uint8_t form, const Bytes& file) {
  Bytes out{form};
  for (Address6 a : {Address6{}, a6(0x2001, 0xdb8, 1, 2), a6(0x2001, 0xdb8, 3, 0, 0, 0, 0, 1), kTopAddress6}) {
    uint8_t bytes[16];
    address6ToBytes(a, bytes);
    out.insert(out.end(), bytes, bytes + 16);
  }
  out.insert(out.end(), file.begin(), file.end());
  return out;
}

void image6Seeds(Corpus& c) {
  const Gazet6ImageBuilder kinds = gazet6KindsFixture().builder;
  c.add(image6Input(0, kinds.plain()));
  c.add(image6Input(1, kinds.plain()));
  c.add(image6Input(2, kinds.packed()));
  // Written by the writer: a group of many intervals in one /64, prefixes,
  // places that repeat.
  Model6Builder m;
  const uint64_t net = 0x20010DB800000000;
  m.add(Address6{net - 1, UINT64_MAX}, "below", "");
  for (uint64_t i = 0; i < 24; ++i) m.add(Address6{net, 3 * i + 7}, i % 3 ? "A" : "B", i % 2 ? "x" : "");
  for (uint64_t i = 1; i < 20; ++i) m.add(Address6{net + (i << 16) - 1, UINT64_MAX}, i % 4 ? "A" : "C", "");
  m.add(kTopAddress6, "top", "edition");
  for (bool packed : {false, true}) {
    Bytes image;
    Gazet6Outcome outcome;
    if (assembleGazet6Image(m.model(), packed, 0, nullptr, &image, &outcome) == Gazet6Status::kWritten) {
      c.add(image6Input(packed ? 2 : 0, image));
      if (!packed) c.add(image6Input(1, image));
    }
  }
}

void roundtrip6Seeds(Corpus& c) {
  // The input is read as a build time, a count and a shape and a texts
  // byte a range (with the values some shapes take): a few patterns and
  // some noise from a fixed generator.
  uint32_t state = 2026;
  auto next = [&] {
    state = state * 1103515245u + 12345u;
    return uint8_t(state >> 16);
  };
  for (size_t length : {24u, 96u, 400u}) {
    Bytes noise;
    for (size_t i = 0; i < length; ++i) noise.push_back(next());
    c.add(noise);
  }
  // Forty short runs inside a /64 over few places, then prefixes. The
  // provider takes integers from the end of the input backwards.
  Bytes runs{0, 0, 0, 0, 60};
  for (int i = 0; i < 60; ++i) {
    runs.push_back(uint8_t(i < 40 ? 1 : 3));        // a short run, then /64s
    runs.push_back(uint8_t(i % 5 == 0 ? 0x0A : 0x09));
    if (i < 40) runs.push_back(uint8_t(1 + i % 9));  // the run's length
  }
  std::reverse(runs.begin(), runs.end());
  c.add(runs);
}

// ---- discard arguments ----

void discardSeeds(Corpus& c) {
  for (const char* text : {"北京", "CZ88.NET", " CZ88.NET ", "IANA保留地址", "中国电信",
                           "\xB1\xB1\xBE\xA9" /* GBK */, "\xFF\xFE"}) {
    std::string t(text);
    c.add(Bytes(t.begin(), t.end()));
  }
}

}  // namespace
}  // namespace gazet

int main(int argc, char** argv) {
  using namespace gazet;
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds DIR\n");
    return 2;
  }
  const fs::path root = argv[1];
  Corpus qqwry(root, "qqwry_reader_fuzz"), image(root, "gazet_image_fuzz"),
      roundtrip(root, "gazet_roundtrip_fuzz"), discard(root, "discard_text_fuzz"),
      ipdb(root, "ipdb_reader_fuzz"), image6(root, "gazet6_image_fuzz"), roundtrip6(root, "gazet6_roundtrip_fuzz");
  qqwrySeeds(qqwry);
  ipdbSeeds(ipdb);
  imageSeeds(image);
  roundtripSeeds(roundtrip);
  discardSeeds(discard);
  image6Seeds(image6);
  roundtrip6Seeds(roundtrip6);
  std::fprintf(stderr,
               "seeds: qqwry_reader_fuzz %zu, gazet_image_fuzz %zu, gazet_roundtrip_fuzz %zu, "
               "discard_text_fuzz %zu, ipdb_reader_fuzz %zu, gazet6_image_fuzz %zu, gazet6_roundtrip_fuzz %zu\n",
               qqwry.count(), image.count(), roundtrip.count(), discard.count(), ipdb.count(), image6.count(),
               roundtrip6.count());
  return 0;
}
