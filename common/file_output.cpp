#include "common/file_output.h"

#include <algorithm>

namespace gazet {

OutputResult writeWholeFile(const std::string& path, ByteSpan content) {
  // In pieces, so that where the system can start the write-back of a piece
  // early, the first one goes to disk while the rest is still being written.
  constexpr size_t kPiece = size_t(8) << 20;
  FileReplacement file(path);
  if (OutputResult r = file.begin(); !r.ok()) return r;
  for (size_t at = 0; at < content.size(); at += kPiece) {
    if (OutputResult r = file.append(content.subspan(at, std::min(kPiece, content.size() - at))); !r.ok()) {
      return r;
    }
  }
  return file.commit();
}

}  // namespace gazet
