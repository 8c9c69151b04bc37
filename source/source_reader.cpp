#include "source/source_reader.h"

#include "source/ipdb_format.h"
#include "source/ipdb_reader.h"
#include "source/qqwry_format.h"
#include "source/qqwry_reader.h"

namespace gazet {

SourceFormat sourceFormatOf(ByteSpan bytes) {
  // The fifth byte of an ipdb file opens its JSON header. A file that the
  // QQwry header check accepts stays QQwry even so (its second offset may
  // end in that byte), and a damaged QQwry file that happens to have it is
  // refused by the ipdb checks instead, with the same message.
  QqwryHeader ignored;
  if (bytes.size() > kIpdbLengthSize && bytes[kIpdbLengthSize] == '{' &&
      !decodeQqwryHeader(bytes, &ignored)) {
    return SourceFormat::kIpdb;
  }
  return SourceFormat::kQqwry;
}

SourceOutcome readSource(SourceImage& image, const std::string& inputPath,
                         const SourceRequest& request, Model* model) {
  const ByteSpan bytes = image.bytes();
  SourceOutcome outcome = sourceFormatOf(bytes) == SourceFormat::kIpdb
                              ? readIpdb(bytes, inputPath, request, model)
                              : readQqwry(bytes, inputPath, request.discardText, model);
  releaseSourceImage(&image);
  return outcome;
}

}  // namespace gazet
