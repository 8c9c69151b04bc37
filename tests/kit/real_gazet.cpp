/*
 * Chains the real loader, reader and writer into single calls that stop at the first step that
 * fails. The IPv4 model is the common product: one path hands it to the caller, another passes it
 * on to the writer, and the last reads the written file back.
 */
#include "tests/kit/real_gazet.h"

#include "export/gazet_builder.h"
#include "source/source_image.h"
#include "source/source_reader.h"
#include "tests/kit/temp_dir.h"

namespace gazet {

bool readQqwryModel(const std::string& qqwryPath, const std::string& discard, Model* model,
                    uint32_t* inputSize) {
  SourceImage image;
  if (!loadSource(qqwryPath, &image)) return false;
  *inputSize = image.size;
  // By now *inputSize is set, even if the walk fails.
  return readSource(image, qqwryPath, SourceRequest{discard}, model).ok();
}

bool readInputModels(const std::string& path, Model* model, Model6* model6, PlaceDetails* details) {
  SourceImage image;
  return loadSource(path, &image) && readSource(image, path, SourceRequest{{}, model6, details}, model).ok();
}

bool convertQqwry(const std::string& qqwryPath, const std::string& outputPath, bool useLzma,
                  const std::string& discard) {
  Model model;
  uint32_t inputSize = 0;
  return readQqwryModel(qqwryPath, discard, &model, &inputSize) &&
         buildGazetFile(model, GazetOutputSettings{outputPath, useLzma}).written();
}

Bytes convertToGazet(const std::string& qqwryPath, const std::string& outputPath, bool useLzma) {
  // Returning here keeps a file left at outputPath by an earlier run from being taken for the
  // result.
  if (!convertQqwry(qqwryPath, outputPath, useLzma)) return {};
  return readFileBytes(outputPath);
}

}  // namespace gazet
