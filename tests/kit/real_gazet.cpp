#include "tests/kit/real_gazet.h"

#include "export/gazet_builder.h"
#include "source/source_image.h"
#include "source/source_reader.h"
#include "tests/kit/temp_dir.h"

namespace gazet {

bool convertQqwry(const std::string& qqwryPath, const std::string& outputPath, bool useLzma,
                  const std::string& discard) {
  SourceImage image;
  Model model;
  return loadSource(qqwryPath, &image) && readSource(image, qqwryPath, discard, &model) &&
         buildGazetFile(model, GazetOutputSettings{outputPath, useLzma, image.size}).written;
}

Bytes convertToGazet(const std::string& qqwryPath, const std::string& outputPath, bool useLzma) {
  if (!convertQqwry(qqwryPath, outputPath, useLzma)) return {};
  return readFileBytes(outputPath);
}

}  // namespace gazet
