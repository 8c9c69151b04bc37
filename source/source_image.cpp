/*
 * Brings a whole file into memory by mapping it, and falls back to a read into an allocated buffer
 * only when mapping is not possible. Both routes leave one status, and the image is filled in only
 * when that is kRead, so a failed load leaves the caller's image unchanged.
 */
#include "source/source_image.h"

#include <cstring>
#include <new>

#include "common/whole_file.h"

namespace gazet {

SourceOutcome loadSource(const std::string& inputPath, SourceImage* image) {
  MappedFile mapped;
  HugePageBuffer data;
  size_t size = 0;
  WholeFileStatus status = mapWholeFile(inputPath.c_str(), &mapped, &size);
  if (status == WholeFileStatus::kNotMappable) {
    status = readWholeFile(inputPath.c_str(), [&data, &size](size_t n) -> uint8_t* {
      // Not zero-filled: the read overwrites every byte that is kept. The
      // room throws nothing into the read: no memory is no room.
      try {
        data = allocateHugePageBuffer(n);
      } catch (const std::bad_alloc&) {
        return nullptr;
      }
      size = n;
      return data.get();
    });
  }
  switch (status) {
    case WholeFileStatus::kRead:
      image->size = uint32_t(size);
      image->mapped = std::move(mapped);
      image->data = std::move(data);
      // With kRead this is a success outcome: the helper only fills in the fields it is given.
      return sourceFailure(SourceStatus::kRead, inputPath);
    case WholeFileStatus::kNoMemory:
      return sourceFailure(SourceStatus::kNoMemory, inputPath);
    case WholeFileStatus::kTooLarge:
      return sourceFailure(SourceStatus::kDamaged, inputPath, "larger than a 32-bit size");
    case WholeFileStatus::kShrank:
      return sourceFailure(SourceStatus::kDamaged, inputPath, "shorter than its size");
    default:
      return sourceFailure(SourceStatus::kCannotOpen, inputPath);
  }
}

SourceImage sourceImageOf(ByteSpan bytes) {
  SourceImage image;
  image.size = uint32_t(bytes.size());
  image.data = allocateHugePageBuffer(bytes.size());
  // An empty span may hold a null pointer, which memcpy must not get even for a length of zero.
  if (!bytes.empty()) std::memcpy(image.data.get(), bytes.data(), bytes.size());
  return image;
}

void releaseSourceImage(SourceImage* image) {
  image->mapped.reset();
  image->data.reset();
}

}  // namespace gazet
