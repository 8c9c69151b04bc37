/*
 * Turns away an empty image before the disk is touched, and hands any other whole to
 * writeWholeFile.
 */
#include "export/library_file_writer.h"

#include "common/file_output.h"

namespace gazet {

WriteOutcome writeLibraryFile(ByteSpan libraryImage, const std::string& path) {
  if (libraryImage.empty()) return {WriteStatus::kNoImage, path, 0, 0};
  return outcomeOf(path, writeWholeFile(path, libraryImage), libraryImage.size());
}

}  // namespace gazet
