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

std::string temporaryNameFor(std::string_view name, std::string_view suffix, size_t nameMax) {
  if (name.size() > nameMax) return std::string();
  size_t room = nameMax - std::min(nameMax, 1 + suffix.size());
  size_t keep = std::min(name.size(), room);
  // Not inside a UTF-8 character: its continuation bytes are 10xxxxxx.
  while (keep > 0 && keep < name.size() && (uint8_t(name[keep]) & 0xC0) == 0x80) --keep;
  std::string temporary = ".";
  temporary.append(name.substr(0, keep));
  temporary.append(suffix);
  return temporary;
}

}  // namespace gazet
