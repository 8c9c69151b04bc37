/*
 * Loads and parses the source, writes the output, then returns the bytes read back from disk.
 */
#include "library/testing/real_gazet.h"

#include <fstream>
#include <iterator>

#include "export/gazet_builder.h"
#include "source/source_image.h"
#include "source/source_reader.h"

namespace gazet {

Bytes convertToGazet(const std::string& qqwryPath, const std::string& outputPath, bool useLzma) {
  SourceImage image;
  Model model;
  if (!loadSource(qqwryPath, &image) || !readSource(image, qqwryPath, "", &model)) return {};
  if (!buildGazetFile(model, GazetOutputSettings{outputPath, useLzma, image.size}).written) return {};
  // If the output cannot be reopened, the iterators meet the end at once and the result is empty.
  std::ifstream in(outputPath, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace gazet
