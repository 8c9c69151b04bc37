// What loading and reading an input came to. The readers return it and
// print nothing; the tool turns it into the lines a user sees.
#pragma once

#include <cstdint>
#include <string>

namespace gazet {

enum class SourceFormat { kQqwry, kIpdb };

enum class SourceStatus {
  kRead,            // the model is complete
  kCannotOpen,      // the file does not open, or its bytes cannot be read
  kNoMemory,        // no room for the file's bytes
  kDamaged,         // a bound of the format is broken (detail says which)
  kVariant,         // QQwry: a record of a variant of the format that is not read
  kOutOfOrder,      // the ranges do not ascend
  kNoCountryField,  // ipdb: its fields have no country_name
  kNoIpv4,          // ipdb: nothing in it is IPv4 data
};

struct SourceOutcome {
  SourceStatus status = SourceStatus::kRead;
  SourceFormat format = SourceFormat::kQqwry;
  std::string path;         // the input as the command line named it
  const char* detail = "";  // kDamaged: the check the file failed, in a few words
  uint32_t validCount = 0;  // kRead: the IPv4 ranges left after merges
  // Texts that the discard text turned empty, counted where the walk decoded
  // them (a text the walk meets again through a shared offset counts once):
  // 0 exactly when the discard text matched nothing.
  uint32_t discardMatches = 0;
  // ipdb: characters of the converted texts that GBK has no form of, each
  // made "?"; the texts of each distinct place are converted once per model
  // they feed.
  uint32_t replacedCharacters = 0;

  bool ok() const { return status == SourceStatus::kRead; }
  explicit operator bool() const { return ok(); }
};

inline SourceOutcome sourceFailure(SourceStatus status, const std::string& path,
                                   const char* detail = "") {
  SourceOutcome outcome;
  outcome.status = status;
  outcome.path = path;
  outcome.detail = detail;
  return outcome;
}

}  // namespace gazet
