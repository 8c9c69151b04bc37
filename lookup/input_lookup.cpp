#include "lookup/input_lookup.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/console.h"
#include "lookup/address_input.h"
#include "lookup/control_escape.h"
#include "lookup/error_line.h"
#include "lookup/exit_status.h"
#include "lookup/standard_input.h"

namespace gazet {
namespace {

// An input that is no address is shown at most this long.
constexpr size_t kShownInput = 200;

// The addresses of one piece of input, looked up in one call.
class Batch {
 public:
  explicit Batch(const InputLookup& lookup) : lookup_(lookup) {}

  void add(uint32_t address, std::string_view text) {
    addresses_.push_back(address);
    texts_.push_back(text);
  }

  // Looks up what was added and writes the answers, in input order.
  void run() {
    answers_.resize(addresses_.size());
    lookup_.lib->lookupMany(lookup_.db, addresses_.data(), addresses_.size(), answers_.data());
    for (size_t i = 0; i < answers_.size(); ++i) lookup_.out->write(texts_[i], addresses_[i], answers_[i]);
    addresses_.clear();
    texts_.clear();
  }

 private:
  const InputLookup& lookup_;
  std::vector<uint32_t> addresses_;
  std::vector<std::string_view> texts_;
  std::vector<gazet_answer> answers_;
};

// Where an input was: the n-th line of standard input or the n-th argument.
struct Position {
  bool line;
  uint64_t number;
};

std::string nameOf(Position at) {
  return "第" + std::to_string(at.number) + (at.line ? "行" : "个IP参数");
}

// Sorts one read input into the batch, or says on standard error why it is
// no address, with its control bytes escaped. False for a rejected input.
bool take(const ReadAddress& r, Position at, Batch* batch) {
  if (r.kind == InputKind::kAddress) {
    batch->add(r.address, r.text);
    return true;
  }
  std::string shown;
  appendControlsEscaped(&shown, r.text.substr(0, kShownInput));
  if (r.text.size() > kShownInput) shown += "...";
  const char* why = r.kind == InputKind::kIpv6 ? "不支持IPv6地址: " : "不是IPv4地址: ";
  printError(consoleText(nameOf(at) + ": " + why) + "\"" + shown + "\"");
  return false;
}

}  // namespace

int lookUpArguments(const InputLookup& lookup, const std::vector<std::string>& inputs) {
  Batch batch(lookup);
  bool rejected = false;
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (!take(readAddress(inputs[i], lookup.integers), {false, i + 1}, &batch)) rejected = true;
  }
  batch.run();
  if (!lookup.out->flush()) return writeFailed();
  return rejected ? kExitBadInput : kExitAnswered;
}

// Blank lines are passed over. The buffer holds the longest line with its
// line feed: a full buffer without one holds a line that is too long, which
// is reported and then dropped up to its line feed.
int lookUpStandardInput(const InputLookup& lookup) {
  Batch batch(lookup);
  std::vector<char> buffer(kMaxLineBytes + 1);
  size_t held = 0;
  uint64_t lineNumber = 0;
  bool rejected = false, skipping = false, ended = false;
  while (!ended) {
    InputRead got = readStandardInput(buffer.data() + held, buffer.size() - held);
    if (!got.ok) {
      printError(consoleText("读入标准输入失败: ") + got.error);
      return kExitInputUnreadable;
    }
    ended = got.count == 0;
    held += got.count;
    size_t begin = 0;
    for (;;) {
      const char* nl = static_cast<const char*>(std::memchr(buffer.data() + begin, '\n', held - begin));
      if (nl == nullptr && !(ended && begin < held)) break;
      size_t end = nl ? size_t(nl - buffer.data()) : held;
      std::string_view line(buffer.data() + begin, end - begin);
      begin = nl ? end + 1 : held;
      if (skipping) {  // the rest of a line too long, already reported
        skipping = false;
        continue;
      }
      ++lineNumber;
      ReadAddress r = readAddress(line, lookup.integers);
      if (r.kind != InputKind::kBlank && !take(r, {true, lineNumber}, &batch)) rejected = true;
    }
    if (begin == 0 && held == buffer.size()) {
      if (!skipping) {
        Position at{true, ++lineNumber};
        printError(consoleText(nameOf(at) + ": 行太长, 超过" + std::to_string(kMaxLineBytes) + "字节"));
        rejected = skipping = true;
      }
      begin = held;
    }
    batch.run();  // the texts point into the buffer: answer before it moves
    if (!lookup.out->flush()) return writeFailed();
    std::memmove(buffer.data(), buffer.data() + begin, held - begin);
    held -= begin;
  }
  return rejected ? kExitBadInput : kExitAnswered;
}

}  // namespace gazet
