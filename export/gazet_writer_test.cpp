/*
 * Drives the gazet writer from end to end: a model is encoded, written to a temporary folder, read
 * back as raw bytes and checked against the encoder's own sizes and index entries. Most tests go
 * through writeModel, which returns the outcome, the file and what the progress callbacks recorded
 * in Watched, so that each can be set against the others. A fixed build time keeps those headers
 * predictable; the last two tests call buildGazetFile instead, which is given no time.
 */
#include "export/gazet_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <tuple>

#include "common/crc32.h"
#include "export/gazet_builder.h"
#include "gazetfmt/packed_block.h"
#include "tests/kit/model_builder.h"
#include "tests/kit/output_errors.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/written_gazet.h"

namespace gazet {
namespace {

const uint32_t kSomeTime = packBuildTime({2005, 6, 15, 13, 45, 30});

// A few hundred ranges over a handful of places: spans, details, and a
// payload that packs well.
Model sampleModel() {
  // The country changes every 40 ranges and comes round again after 200, and each third range has
  // an area: i = 81 gives "country 2" and "area 4". These repeats are what LZMA feeds on.
  ModelBuilder builder;
  for (uint32_t i = 0; i < 400; ++i) {
    std::string country = "country " + std::to_string(i / 40 % 5);
    std::string area = (i % 3 == 0) ? "area " + std::to_string(i % 11) : "";
    builder.add(i * 1000 + 999, country, area);
  }
  return builder.take();
}

// What the packing told its watcher, in order: 's' started, 'a' advanced
// (its last count in `done`, `total`), 'f' finished (with `pack`).
struct Watched {
  // A run of advances is folded into one 'a', so the text does not depend on how often the packer
  // reports.
  std::string events;
  uint64_t done = 0, total = 0;
  PackOutcome pack;
  PackWatch watch() {
    // The callbacks hold this object's address, so it must stay where it is until the packing is
    // over.
    return PackWatch{[this] { events += 's'; },
                     [this](uint64_t d, uint64_t t) {
                       // back() needs a non-empty text, so the start has to be reported before the
                       // first advance.
                       if (events.back() != 'a') events += 'a';
                       EXPECT_GE(d, done);
                       done = d;
                       total = t;
                     },
                     [this](const PackOutcome& p) {
                       events += 'f';
                       pack = p;
                     }};
  }
};

struct Written {
  WriteOutcome outcome;
  Watched watched;
  Bytes file;
  uint64_t areaSize = 0;
  std::vector<IndexEntry> spans, details;
};

Written writeModel(Model model, const std::string& path, bool useLzma) {
  Written w;
  EncodedGazet encoded;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
  // function has to return one.
  EXPECT_TRUE(encodeGazetRecords(model, &encoded));
  w.areaSize = encoded.area.size();
  w.spans.assign(encoded.spanEntries.begin(), encoded.spanEntries.end());
  w.details.assign(encoded.detailEntries.begin(), encoded.detailEntries.end());
  w.outcome = writeGazetFile(encoded, model.ranges.validCount, kSomeTime,
                             GazetOutputSettings{path, useLzma}, w.watched.watch());
  struct stat st;
  // A missing file or a directory at the path leaves `file` empty, so the failure tests can use
  // this helper too.
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) w.file = readFileBytes(path);
  return w;
}

TEST(GazetWriter, PlainFileLayoutAndSeal) {
  struct Case {
    const char* what;
    Model model;
  } cases[] = {{"sample", sampleModel()},
               {"fewer than 17 ranges: no span", ModelBuilder().add(9, "a", "b").add(19, "c", "").take()},
               {"no ranges at all", Model()}};
  TempDir dir;
  for (Case& c : cases) {
    Written w = writeModel(std::move(c.model), dir.file("gazet.dat"), false);
    ASSERT_TRUE(w.outcome.written()) << c.what;
    EXPECT_EQ(w.outcome.path, dir.file("gazet.dat"));
    EXPECT_EQ(w.outcome.size, w.file.size()) << c.what;
    const uint64_t s = w.spans.size(), d = w.details.size();
    // The parts lie back to back: header, record area, span index, detail index. An equal total
    // leaves no room for padding.
    ASSERT_EQ(w.file.size(), kGazetHeaderSize + w.areaSize + kIndexEntrySize * (s + d)) << c.what;
    GazetHeader h;
    ASSERT_TRUE(GazetHeader::decodeFrom(ByteSpan(w.file), &h));
    // The checksum covers everything from kSealedFrom to the end of the file, payload included,
    // but not itself.
    EXPECT_EQ(h.checksum, crc32(ByteSpan(w.file).subspan(GazetHeader::kSealedFrom))) << c.what;
    EXPECT_EQ(w.file[GazetHeader::kVersionAt], 3);
    EXPECT_EQ(h.buildTime, kSomeTime);
    EXPECT_EQ(w.file[GazetHeader::kLayoutTagAt], 3);
    EXPECT_EQ(h.recordAreaOffset, 57u);
    // The reserved fields, the flag and the packed fields.
    for (size_t i = GazetHeader::kReserved18At; i < GazetHeader::kPackedFieldsEnd; ++i) {
      EXPECT_EQ(w.file[i], 0) << c.what << " byte " << i;
    }
    EXPECT_EQ(h.spanIndexOffset, kGazetHeaderSize + w.areaSize) << c.what;
    EXPECT_EQ(h.spanIndexLast, uint32_t(s - 1)) << c.what;  // 0xFFFFFFFF when empty
    EXPECT_EQ(h.detailIndexOffset, kGazetHeaderSize + w.areaSize + kIndexEntrySize * s) << c.what;
    EXPECT_EQ(h.detailIndexLast, uint32_t(d - 1)) << c.what;
    for (uint64_t k = 0; k < s + d; ++k) {
      // The detail index directly follows the span index, so one running k reads both: with s = 2,
      // k = 2 is detail entry 0.
      IndexEntry e = IndexEntry::decodeFrom(w.file.data() + h.spanIndexOffset + kIndexEntrySize * k);
      const IndexEntry& want = k < s ? w.spans[size_t(k)] : w.details[size_t(k - s)];
      EXPECT_EQ(e.start, want.start);
      EXPECT_EQ(e.areaOffset, want.areaOffset);
    }
    EXPECT_EQ(w.watched.events, "") << c.what;  // nothing packed, nothing watched
  }
}

TEST(GazetWriter, PackedFileDiffersFromPlainOnlyInPackedFieldsAndPayload) {
  TempDir dir;
  Written plain = writeModel(sampleModel(), dir.file("plain.dat"), false);
  Written packed = writeModel(sampleModel(), dir.file("packed.dat"), true);
  ASSERT_TRUE(packed.outcome.written());
  const uint64_t payload = plain.file.size() - kGazetHeaderSize;
  const uint64_t block = packed.file.size() - kGazetHeaderSize;
  // Without a real gain the writer could have fallen back to the plain form, and the checks below
  // would mean nothing.
  ASSERT_LT(block, payload);

  GazetHeader hp, hz;
  ASSERT_TRUE(GazetHeader::decodeFrom(ByteSpan(plain.file), &hp));
  ASSERT_TRUE(GazetHeader::decodeFrom(ByteSpan(packed.file), &hz));
  EXPECT_EQ(hz.checksum, crc32(ByteSpan(packed.file).subspan(GazetHeader::kSealedFrom)));
  EXPECT_EQ(hz.packedFlag, 1);
  EXPECT_EQ(hz.packedOffset, 57u);
  EXPECT_EQ(hz.packedLength, block);
  EXPECT_EQ(hz.unpackedLength, payload);
  // Every other header byte is the plain file's.
  for (size_t i = GazetHeader::kSealedFrom; i < kGazetHeaderSize; ++i) {
    // The loop starts at kSealedFrom because the checksum is expected to differ between the two
    // files; the packed fields were checked above.
    if (i >= GazetHeader::kPackedFieldsFrom && i < GazetHeader::kPackedFieldsEnd) continue;
    EXPECT_EQ(packed.file[i], plain.file[i]) << "header byte " << i;
  }
  // The block head: property byte of lc 3, lp 0, pb 2; the dictionary the
  // payload's length; the payload length as u64.
  PackedHead head;
  ASSERT_TRUE(PackedHead::decodeFrom(ByteSpan(packed.file).subspan(kGazetHeaderSize), &head));
  // LZMA folds the three settings into one byte as (pb * 5 + lp) * 9 + lc, here (2 * 5 + 0) * 9 +
  // 3 = 93 = 0x5D.
  EXPECT_EQ(head.properties[0], 0x5D);
  EXPECT_EQ(getU32(head.properties + 1), payload);
  EXPECT_EQ(head.payloadLength, payload);
  Bytes unpacked;
  ASSERT_TRUE(plainImageOf(packed.file, &unpacked));
  // Only the payloads are compared, as the headers had their own check above. The four-iterator
  // form of std::equal also fails on unequal lengths.
  EXPECT_TRUE(std::equal(unpacked.begin() + kGazetHeaderSize, unpacked.end(),
                         plain.file.begin() + kGazetHeaderSize, plain.file.end()));
  EXPECT_EQ(unpacked.size(), plain.file.size());


  // The watcher saw the packing begin, advance to its end and finish with
  // both file sizes, the packed one that of the file written.
  EXPECT_EQ(packed.watched.events, "saf");
  // Watched keeps the last report, so this says that the final advance reached the total.
  EXPECT_EQ(packed.watched.done, packed.watched.total);
  EXPECT_EQ(packed.watched.pack.code, kPackOk);
  EXPECT_TRUE(packed.watched.pack.used);
  EXPECT_EQ(packed.watched.pack.plainSize, kGazetHeaderSize + payload);
  EXPECT_EQ(packed.watched.pack.packedSize, kGazetHeaderSize + block);
  EXPECT_EQ(packed.outcome.size, kGazetHeaderSize + block);
}

TEST(GazetWriter, ImageAssembledInMemoryIsTheFileWritten) {
  TempDir dir;
  for (bool useLzma : {false, true}) {
    Written written = writeModel(sampleModel(), dir.file("gazet.dat"), useLzma);
    // Encoding anew from an equal model also shows that encoding and packing repeat byte for byte;
    // the shared kSomeTime keeps the headers alike.
    Model model = sampleModel();
    EncodedGazet encoded;
    ASSERT_TRUE(encodeGazetRecords(model, &encoded));
    HugePageBytes image;
    ASSERT_TRUE(assembleGazetImage(encoded, model.ranges.validCount, kSomeTime, useLzma,
                                   PackWatch{}, &image));
    EXPECT_EQ(Bytes(image.begin(), image.end()), written.file) << useLzma;
  }
}

TEST(GazetWriter, PayloadTooSmallToPackIsWrittenPlainAfterTheErrorLine) {
  TempDir dir;
  // One range of the empty location over all addresses: a 5-byte record
  // and one index entry make a payload of 12 bytes.
  Written w = writeModel(ModelBuilder().add(0xFFFFFFFF, "", "").take(), dir.file("gazet.dat"), true);
  ASSERT_TRUE(w.outcome.written());
  ASSERT_EQ(w.file.size(), kGazetHeaderSize + 5 + kIndexEntrySize);
  EXPECT_EQ(w.file[GazetHeader::kPackedFlagAt], 0);
  // Only the two ends are pinned, so the test holds whether or not an input this small brings an
  // advance.
  EXPECT_EQ(w.watched.events.front(), 's');
  EXPECT_EQ(w.watched.events.back(), 'f');
  EXPECT_EQ(w.watched.pack.code, kPackNoRoom);
  EXPECT_FALSE(w.watched.pack.used);
  EXPECT_EQ(w.outcome.size, 69u);
}

TEST(GazetWriter, OutputThatCannotBeWrittenIsReportedAndNothingElse) {
  TempDir dir;
  std::string missing = dir.file("no-such-dir") + "/gazet.dat";
  Written w = writeModel(sampleModel(), missing, false);
  EXPECT_EQ(w.outcome.status, WriteStatus::kCannotCreate);
  EXPECT_EQ(w.outcome.path, missing);
  EXPECT_EQ(w.outcome.error, kNoSuchFolderError);

  // A directory in the way: the rename fails and the directory stays.
  std::string directory = dir.file("taken");
  ASSERT_TRUE(std::filesystem::create_directory(directory));
  w = writeModel(sampleModel(), directory, false);
  EXPECT_EQ(w.outcome.status, WriteStatus::kCannotWrite);
  EXPECT_EQ(w.outcome.path, directory);
  EXPECT_EQ(w.outcome.error, kFolderInTheWayError);
  struct stat st;
  ASSERT_EQ(::stat(directory.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The list also shows that the first case did not create the missing folder.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"taken"}));  // no temporary file left
}

TEST(GazetWriter, RecordAreaOf16MiBIsRefusedAndTheOldFileKept) {
  // One range whose two new texts make the record area exactly `area`
  // bytes: head, country and terminator, area and terminator.
  struct Case {
    uint64_t area;
    bool written;
  } cases[] = {{kMaxRecordAreaSize - 1, true}, {kMaxRecordAreaSize, false}};
  TempDir dir;
  for (const Case& c : cases) {
    const std::string path = dir.file("gazet.dat");
    // Written afresh for each case, so that success must replace it and refusal must keep it.
    writeFile(path, std::string("old content"));
    std::string country(size_t(c.area / 2), 'c');
    // The 3 is one head byte and two terminators. For an area of 11 bytes the texts would take 5
    // and 3, and 1 + 5 + 1 + 3 + 1 = 11.
    std::string area(size_t(c.area - 3 - country.size()), 'a');
    Model model = ModelBuilder().add(0, country, area).take();
    WriteOutcome outcome = buildGazetFile(model, GazetOutputSettings{path, false});
    EXPECT_EQ(outcome.written(), c.written) << c.area;
    if (c.written) {
      EXPECT_EQ(readFileBytes(path).size(), kGazetHeaderSize + c.area + kIndexEntrySize);
    } else {
      EXPECT_EQ(outcome.status, WriteStatus::kAreaTooLarge);
      EXPECT_EQ(readFile(path), "old content");
    }
  }
}

TEST(GazetWriter, BuildTimeIsTheLocalTimeOfWriting) {
  TempDir dir;
  // Tuples compare field by field from the year down, so the order holds without relying on how
  // the packed bits are laid out.
  auto fields = [](uint32_t packed) {
    BuildTime t = unpackBuildTime(packed);
    return std::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second);
  };
  // The clock is read before and after the build. Equal values are allowed, as all three times can
  // fall in the same second.
  uint32_t before = currentBuildTime();
  Model model = sampleModel();
  ASSERT_TRUE(buildGazetFile(model, GazetOutputSettings{dir.file("gazet.dat"), false}).written());
  uint32_t after = currentBuildTime();
  GazetHeader h;
  ASSERT_TRUE(GazetHeader::decodeFrom(ByteSpan(readFileBytes(dir.file("gazet.dat"))), &h));
  EXPECT_LE(fields(before), fields(h.buildTime));
  EXPECT_LE(fields(h.buildTime), fields(after));
}

}  // namespace
}  // namespace gazet
