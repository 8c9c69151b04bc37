// The whole-file read, on the reads at offsets that each system's shell
// gives (whole_file_<system>.cpp).
#include "common/whole_file.h"

namespace gazet {

WholeFileStatus readWholeFile(const char* path, const WholeFileRoom& room) {
  FileReader file;
  WholeFileStatus status = openFileReader(path, &file);
  if (status != WholeFileStatus::kRead) return status;
  uint8_t* bytes = room(file.size);
  status = bytes == nullptr ? WholeFileStatus::kNoMemory : readFileAt(file, 0, bytes, file.size);
  closeFileReader(&file);
  return status;
}

}  // namespace gazet
