// A temporary folder for a test, removed with everything in it afterwards.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/coding.h"

namespace gazet {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Names in the folder, sorted, without "." and "..".
  std::vector<std::string> entries() const;

 private:
  std::string path_;
};

void writeFile(const std::string& path, const std::string& content);
void writeFile(const std::string& path, const std::vector<uint8_t>& content);
std::string readFile(const std::string& path);
std::vector<uint8_t> readFileBytes(const std::string& path);
bool fileExists(const std::string& path);
// Copies a built program to `to` with execute permission, to run it from
// another folder.
void copyExecutable(const std::string& from, const std::string& to);

// The bytes of a text, for the functions that take a ByteSpan.
inline ByteSpan bytesOf(std::string_view text) {
  return ByteSpan(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace gazet
