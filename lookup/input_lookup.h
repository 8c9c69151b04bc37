// Looking up gazet-lookup's input, the addresses given as arguments or the
// lines of standard input, in batches through one library call per family
// each (IPv4 addresses, IPv6 ones with the IPv4-mapped among them), with
// the answers written in input order. What is no address is said so on
// standard error, by its position, and gets no answer.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "lookup/answer_writer.h"
#include "lookup/data_files.h"

namespace gazet {

// A line of standard input holds at most this many bytes before its line
// feed (a CR and the blanks around the address count); a longer one is
// reported as too long.
constexpr size_t kMaxLineBytes = 65536;

struct InputLookup {
  DataFiles* data;  // IPv6 data is opened at the first IPv6 address
  AnswerWriter* out;
  bool integers;  // --int
};

// Each returns the exit status of the lookups.
int lookUpArguments(const InputLookup& lookup, const std::vector<std::string>& inputs);
// The answers to what has arrived are written before the next read waits,
// so that a host feeding lines one by one gets each answer at once.
int lookUpStandardInput(const InputLookup& lookup);

}  // namespace gazet
