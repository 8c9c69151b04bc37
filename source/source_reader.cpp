#include "source/source_reader.h"

#include "source/qqwry_reader.h"

namespace gazet {

SourceOutcome readSource(SourceImage& image, const std::string& inputPath,
                         const SourceRequest& request, Model* model) {
  SourceOutcome outcome = readQqwry(image.bytes(), inputPath, request.discardText, model);
  releaseSourceImage(&image);
  return outcome;
}

}  // namespace gazet
