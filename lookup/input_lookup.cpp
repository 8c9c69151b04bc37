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

// The addresses of one piece of input, looked up in one call per family.
class Batch {
 public:
  explicit Batch(const InputLookup& lookup) : lookup_(lookup) {}

  void add(uint32_t address, std::string_view text) {
    addresses_.push_back(address);
    texts_.push_back(Input{text, false});
  }
  void add6(const Address6& address, std::string_view text) {
    uint8_t bytes[16];
    address6ToBytes(address, bytes);
    addresses6_.insert(addresses6_.end(), bytes, bytes + 16);
    texts_.push_back(Input{text, true});
  }

  // Looks up what was added and writes the answers, in input order.
  void run() {
    const LibraryBinding& lib = *lookup_.data->lib;
    const gazet_db* db = lookup_.data->db;
    answers_.resize(addresses_.size());
    answers6_.resize(addresses6_.size() / 16);
    if (!answers_.empty()) lib.lookupMany(db, addresses_.data(), addresses_.size(), answers_.data());
    if (!answers6_.empty()) lib.lookup6Many(db, addresses6_.data(), answers6_.size(), answers6_.data());
    size_t next = 0, next6 = 0;
    for (const Input& input : texts_) {
      if (input.ipv6) {
        lookup_.out->write6(input.text, address6FromBytes(&addresses6_[16 * next6]), answers6_[next6]);
        ++next6;
      } else {
        lookup_.out->write(input.text, addresses_[next], answers_[next]);
        ++next;
      }
    }
    addresses_.clear();
    addresses6_.clear();
    texts_.clear();
  }

 private:
  struct Input {
    std::string_view text;
    bool ipv6;
  };
  const InputLookup& lookup_;
  std::vector<uint32_t> addresses_;
  std::vector<uint8_t> addresses6_;  // 16 bytes each, in network order
  std::vector<Input> texts_;
  std::vector<gazet_answer> answers_;
  std::vector<gazet_answer6> answers6_;
};

// Where an input was: the n-th line of standard input or the n-th argument.
struct Position {
  bool line;
  uint64_t number;
};

std::string nameOf(Position at) {
  return "第" + std::to_string(at.number) + (at.line ? "行" : "个IP参数");
}

// True when the IPv6 data is there, opened now if need be.
bool ipv6There(const InputLookup& lookup) {
  const gazet_db* before = lookup.data->db;
  bool there = needIpv6(lookup.data);
  if (lookup.data->db != before) lookup.out->forgetTexts();
  return there;
}

// Why an input gets no answer, or null when it is taken: an IPv6 address
// other than an IPv4-mapped one needs the IPv6 data, whose failure to
// open is said once.
const char* refusal(const ReadAddress& r, const InputLookup& lookup) {
  switch (r.kind) {
    case InputKind::kAddress:
      return nullptr;
    case InputKind::kAddress6:
      if (isMappedIpv4(r.address6) || ipv6There(lookup)) return nullptr;
      tellIpv6Failure(lookup.data);
      return "没有IPv6数据: ";
    case InputKind::kNotIpv6:
      return "不是IPv6地址: ";
    default:
      return "不是IPv4地址: ";
  }
}

// Sorts one read input into the batch, or says on standard error why it
// gets no answer, with its control bytes escaped. False for a rejected
// input.
bool take(const ReadAddress& r, Position at, const InputLookup& lookup, Batch* batch) {
  const char* why = refusal(r, lookup);
  if (why == nullptr) {
    if (r.kind == InputKind::kAddress6) batch->add6(r.address6, r.text);
    else batch->add(r.address, r.text);
    return true;
  }
  std::string shown;
  appendControlsEscaped(&shown, r.text.substr(0, kShownInput));
  if (r.text.size() > kShownInput) shown += "...";
  printError(consoleText(nameOf(at) + ": " + why) + "\"" + shown + "\"");
  return false;
}

}  // namespace

int lookUpArguments(const InputLookup& lookup, const std::vector<std::string>& inputs) {
  Batch batch(lookup);
  bool rejected = false;
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (!take(readAddress(inputs[i], lookup.integers), {false, i + 1}, lookup, &batch)) rejected = true;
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
      if (r.kind != InputKind::kBlank && !take(r, {true, lineNumber}, lookup, &batch)) rejected = true;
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
