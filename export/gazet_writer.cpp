/*
 * Turns encoded records into a finished file image and writes it out. assembleGazetImage takes
 * over the record area's buffer, appends both indexes and may let packImage shrink the payload.
 * The header is filled in only after that, since packing changes its fields, and the seal comes
 * last. writeGazetFile runs this assembly before it touches the output path.
 */
#include "export/gazet_writer.h"

#include <cstring>
#include <ctime>

#include "common/file_output.h"
#include "gazetfmt/gazet_format.h"
#include "gazetfmt/packed_block.h"

namespace gazet {
namespace {

// Replaces the payload behind the header by its packed block when packing
// succeeds and gains; otherwise the image stays plain.
void packImage(HugePageBytes& image, GazetHeader& header, const PackWatch& watch) {
  const uint64_t payloadSize = image.size() - kGazetHeaderSize;
  if (watch.started) watch.started();
  Bytes block;
  PackOutcome outcome;
  outcome.plainSize = image.size();
  outcome.code = packBlock(ByteSpan(image).subspan(kGazetHeaderSize), &block, watch.advanced);
  // The block is built apart from the image, so a failed attempt or one of equal size leaves image
  // and header untouched.
  if (outcome.code == kPackOk && block.size() < payloadSize) {
    image.resize(kGazetHeaderSize + block.size());
    std::memcpy(image.data() + kGazetHeaderSize, block.data(), block.size());
    header.markPacked(uint32_t(block.size()), uint32_t(payloadSize));
    outcome.used = true;
    outcome.packedSize = image.size();
  }
  // Also called when packing failed or gained nothing; packedSize is then still 0.
  if (watch.finished) watch.finished(outcome);
}

void appendIndex(HugePageBytes& image, const HugePageVector<IndexEntry>& entries) {
  // An offset rather than a pointer, since the resize may move the buffer.
  size_t at = image.size();
  image.resize(at + entries.size() * kIndexEntrySize);
  for (const IndexEntry& e : entries) {
    e.encodeTo(image.data() + at);
    at += kIndexEntrySize;
  }
}

}  // namespace

uint32_t currentBuildTime() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0: March 2024 arrives as 124 and 2.
  return packBuildTime(BuildTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                 local.tm_hour, local.tm_min, local.tm_sec});
}

bool assembleGazetImage(EncodedGazet& encoded, uint32_t recordCount, uint32_t buildTime,
                        bool useLzma, const PackWatch& watch, HugePageBytes* image) {
  const uint64_t areaSize = encoded.area.size();
  // Checked before anything is moved out, so a refusal leaves `encoded` intact.
  if (!recordAreaFits(areaSize)) return false;
  const uint32_t spanCount = uint32_t(encoded.spanEntries.size());
  const uint32_t detailCount = uint32_t(encoded.detailEntries.size());

  GazetHeader header;
  header.buildTime = buildTime;
  header.recordCount = recordCount;
  header.spanIndexOffset = uint32_t(kGazetHeaderSize + areaSize);
  header.spanIndexLast = spanCount - 1;  // an empty index wraps to kEmptyIndexLast
  // Offsets follow the plain layout: with 3 spans the detail index starts three entries after the
  // span index, whose last position is 2.
  header.detailIndexOffset = header.spanIndexOffset + spanCount * uint32_t(kIndexEntrySize);
  header.detailIndexLast = detailCount - 1;

  // The area already sits behind the header's room; the indexes follow it.
  *image = std::move(encoded.area.bytes);
  // Resets base along with the moved bytes; a stale base could make size() wrap below zero.
  encoded.area = {};
  appendIndex(*image, encoded.spanEntries);
  appendIndex(*image, encoded.detailEntries);
  encoded.spanEntries = {};
  encoded.detailEntries = {};

  if (useLzma) packImage(*image, header, watch);

  // The seal covers everything behind itself, the packed form when packed.
  header.encodeTo(image->data());
  sealImage(image->data(), image->size());
  return true;
}

WriteOutcome writeGazetFile(EncodedGazet& encoded, uint32_t recordCount, uint32_t buildTime,
                            const GazetOutputSettings& settings, const PackWatch& watch) {
  HugePageBytes image;
  if (!assembleGazetImage(encoded, recordCount, buildTime, settings.useLzma, watch, &image)) {
    return {WriteStatus::kAreaTooLarge, settings.outputPath, 0, 0};
  }
  OutputResult result = writeWholeFile(settings.outputPath, ByteSpan(image));
  // The size reported is that of the sealed image, packed if packing was used.
  return outcomeOf(settings.outputPath, result, image.size());
}

}  // namespace gazet
