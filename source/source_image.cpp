#include "source/source_image.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>

#include "common/console.h"

namespace gazet {
namespace {

void printCannotOpen(const std::string& inputPath) {
  ConsoleLine().text("无法打开").raw(inputPath).end();
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

void printDamagedInput(const std::string& inputPath) {
  ConsoleLine().raw(inputPath).text("文件有损坏").end();
}

bool loadSource(const std::string& inputPath, SourceImage* image) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(inputPath.c_str(), "rb"));
  std::error_code ignored;
  // A folder opens for reading here but has no bytes to give.
  if (!file || std::filesystem::is_directory(inputPath, ignored)) {
    printCannotOpen(inputPath);
    return false;
  }
  if (std::fseek(file.get(), 0, SEEK_END) != 0) {
    printCannotOpen(inputPath);
    return false;
  }
  long end = std::ftell(file.get());
  if (end < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) {
    printCannotOpen(inputPath);
    return false;
  }
  if (static_cast<unsigned long>(end) > std::numeric_limits<uint32_t>::max()) {
    printDamagedInput(inputPath);
    return false;
  }
  uint32_t size = uint32_t(end);
  // Not zero-filled: the read overwrites every byte that is kept.
  HugePageBuffer data = allocateHugePageBuffer(size);
  size_t got = std::fread(data.get(), 1, size, file.get());
  if (std::ferror(file.get())) {
    printCannotOpen(inputPath);
    return false;
  }
  if (got != size) {  // the file shrank between taking its size and reading it
    printDamagedInput(inputPath);
    return false;
  }
  image->size = size;
  image->data = std::move(data);
  return true;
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
