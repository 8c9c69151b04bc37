/*
 * Gives a test a folder that lasts as long as its object, with helpers to write, read and copy
 * files by path. Making the folder and unlocking it are left to the platform's part. Cleanup
 * ignores the errors that removal reports, while writing and copying throw.
 */
#include "tests/kit/temp_dir.h"

#include "tests/kit/temp_dir_platform.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace gazet {

TempDir::TempDir() : path_(createTempDirectory()) {}

TempDir::~TempDir() {
  std::error_code ignored;
  // Restore write permission on subfolders a test may have locked.
  for (auto& e : std::filesystem::recursive_directory_iterator(path_, ignored)) {
    // The folder is unlocked before the iterator moves on and tries to enter it.
    if (e.is_directory(ignored)) makeWritable(e.path().string());
  }
  // The walk visits only what lies below the root, so the root is unlocked separately.
  makeWritable(path_);
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> TempDir::entries() const {
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(path_)) names.push_back(e.path().filename().string());
  // Directory iteration has no fixed order; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), std::streamsize(content.size()));
  // A failed open shows here too, since writing to a failed stream leaves it failed.
  if (!out) throw std::runtime_error("cannot write " + path);
}

void writeFile(const std::string& path, const std::vector<uint8_t>& content) {
  writeFile(path, std::string(content.begin(), content.end()));
}

// A file that cannot be opened reads as empty, so callers that must tell the two apart need
// fileExists().
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> readFileBytes(const std::string& path) {
  std::string s = readFile(path);
  return std::vector<uint8_t>(s.begin(), s.end());
}

// True for folders as well as files.
bool fileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

void copyExecutable(const std::string& from, const std::string& to) {
  namespace fs = std::filesystem;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  // This replaces the copied mode with 0755.
  fs::permissions(to, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec);
}

}  // namespace gazet
