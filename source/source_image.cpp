#include "source/source_image.h"

#include <cstring>
#include <new>

#include "common/console.h"
#include "common/whole_file.h"

namespace gazet {
namespace {

void printCannotOpen(const std::string& inputPath) {
  ConsoleLine().text("无法打开").raw(inputPath).end();
}

}  // namespace

void printDamagedInput(const std::string& inputPath) {
  ConsoleLine().raw(inputPath).text("文件有损坏").end();
}

bool loadSource(const std::string& inputPath, SourceImage* image) {
  HugePageBuffer data;
  size_t size = 0;
  const WholeFileStatus status = readWholeFile(inputPath.c_str(), [&data, &size](size_t n) {
    // Not zero-filled: the read overwrites every byte that is kept.
    data = allocateHugePageBuffer(n);
    size = n;
    return data.get();
  });
  switch (status) {
    case WholeFileStatus::kRead:
      image->size = uint32_t(size);
      image->data = std::move(data);
      return true;
    case WholeFileStatus::kNoMemory:
      throw std::bad_alloc();
    // Larger than its offsets can count, or shorter than it was when its
    // size was taken.
    case WholeFileStatus::kTooLarge:
    case WholeFileStatus::kShrank:
      printDamagedInput(inputPath);
      return false;
    default:
      printCannotOpen(inputPath);
      return false;
  }
}

SourceImage sourceImageOf(ByteSpan bytes) {
  SourceImage image;
  image.size = uint32_t(bytes.size());
  image.data = allocateHugePageBuffer(bytes.size());
  if (!bytes.empty()) std::memcpy(image.data.get(), bytes.data(), bytes.size());
  return image;
}

void releaseSourceImage(SourceImage* image) { image->data.reset(); }

}  // namespace gazet
