/*
 * Feeds a buffer to FileReplacement piece by piece; on an early return its destructor cleans up.
 * Empty content skips the loop but still commits an empty file.
 */
#include "common/file_output.h"

#include <algorithm>

namespace gazet {

OutputResult writeWholeFile(const std::string& path, ByteSpan content) {
  FileReplacement file(path);
  if (OutputResult r = file.begin(); !r.ok()) return r;
  for (size_t at = 0; at < content.size(); at += kOutputPiece) {
    if (OutputResult r = file.append(content.subspan(at, std::min(kOutputPiece, content.size() - at))); !r.ok()) {
      return r;
    }
  }
  return file.commit();
}

}  // namespace gazet
