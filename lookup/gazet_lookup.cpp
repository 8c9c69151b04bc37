// gazet-lookup: a command-line host of librarudideza. Opens gazet.dat as a
// handle and looks addresses up in batches, prints what a handle holds, or
// checks a whole QQwry database against the library. It reaches the library
// only through its binding.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/executable_folder.h"
#include "common/gazet_version.h"
#include "lookup/address_input.h"
#include "lookup/answer_writer.h"
#include "lookup/exit_status.h"
#include "lookup/library_binding.h"
#include "lookup/lookup_options.h"
#include "lookup/source_check.h"
#include "lookup/standard_input.h"

namespace gazet {
namespace {

// Standard input is read in pieces of this size; a line longer than that is
// no address.
constexpr size_t kReadSize = 1 << 16;
// An input that is no address is shown at most this long.
constexpr size_t kShownInput = 200;

void printError(const std::string& bytes) {
  std::string line = bytes + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// Standard output after everything is written: false after any failed write.
bool outputWritten() { return std::fflush(stdout) == 0 && !std::ferror(stdout); }

int writeFailed() {
  printError(consoleText("写入标准输出失败: ") + std::strerror(errno));
  return kExitWriteFailed;
}

// The addresses of one piece of input, looked up in one call.
class Batch {
 public:
  Batch(const LibraryBinding& lib, const gazet_db* db, AnswerWriter* out)
      : lib_(lib), db_(db), out_(out) {}

  void add(uint32_t address, std::string_view text) {
    addresses_.push_back(address);
    texts_.push_back(text);
  }

  // Looks up what was added and writes the answers, in input order.
  void run() {
    answers_.resize(addresses_.size());
    lib_.lookupMany(db_, addresses_.data(), addresses_.size(), answers_.data());
    for (size_t i = 0; i < answers_.size(); ++i) out_->write(texts_[i], answers_[i]);
    addresses_.clear();
    texts_.clear();
  }

 private:
  const LibraryBinding& lib_;
  const gazet_db* db_;
  AnswerWriter* out_;
  std::vector<uint32_t> addresses_;
  std::vector<std::string_view> texts_;
  std::vector<gazet_answer> answers_;
};

// Sorts one input into the batch, or says on standard error why it is no
// address. `where` names the input ("第3行" or "第2个参数"). False for a
// rejected input.
bool take(std::string_view input, bool integers, const std::string& where, Batch* batch) {
  ReadAddress r = readAddress(input, integers);
  if (r.kind == InputKind::kAddress) {
    batch->add(r.address, r.text);
    return true;
  }
  const char* why = r.kind == InputKind::kIpv6 ? "不支持IPv6地址: " : "不是IPv4地址: ";
  std::string shown(r.text.substr(0, kShownInput));
  if (r.text.size() > kShownInput) shown += "...";
  printError(consoleText(where) + ": " + consoleText(why) + "\"" + shown + "\"");
  return false;
}

std::string lineName(uint64_t n) { return "第" + std::to_string(n) + "行"; }

// One address per line of standard input; blank lines are passed over.
// The answers to what has arrived are written before the next read waits,
// so that a host feeding lines one by one gets each answer at once.
int lookUpStdin(Batch* batch, AnswerWriter* out, bool integers) {
  std::vector<char> buffer(kReadSize);
  size_t held = 0;
  uint64_t lineNumber = 0;
  bool rejected = false, skipping = false, ended = false;
  while (!ended) {
    InputRead got = readStandardInput(buffer.data() + held, buffer.size() - held);
    if (!got.ok) {
      printError(consoleText("读入标准输入失败: ") + got.error);
      rejected = true;
      break;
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
      if (skipping) {  // the rest of an overlong line, already reported
        skipping = false;
        continue;
      }
      ++lineNumber;
      if (readAddress(line, integers).kind == InputKind::kBlank) continue;
      if (!take(line, integers, lineName(lineNumber), batch)) rejected = true;
    }
    if (begin == 0 && held == buffer.size()) {
      // A whole buffer without a line end: no address; drop it up to its end.
      if (!skipping) {
        ++lineNumber;
        take(std::string_view(buffer.data(), held), false, lineName(lineNumber), batch);
        rejected = skipping = true;
      }
      begin = held;
    }
    batch->run();  // the texts point into the buffer: answer before it moves
    if (!out->flush()) return writeFailed();
    std::memmove(buffer.data(), buffer.data() + begin, held - begin);
    held -= begin;
  }
  return rejected ? kExitBadInput : kExitAnswered;
}

int lookUpArguments(const LookupOptions& options, Batch* batch, AnswerWriter* out) {
  bool rejected = false;
  for (size_t i = 0; i < options.addresses.size(); ++i) {
    std::string where = "第" + std::to_string(i + 1) + "个IP参数";
    if (!take(options.addresses[i], options.integers, where, batch)) rejected = true;
  }
  batch->run();
  if (!out->flush()) return writeFailed();
  return rejected ? kExitBadInput : kExitAnswered;
}

int verify(const LibraryBinding& lib, const gazet_db* db, const std::string& dataPath,
           const LookupOptions& options) {
  // The classic exports load the same file; they print their own message.
  if (!lib.reloadFrom(dataPath.c_str())) return kExitDataNotLoaded;
  CheckCounts counts;
  std::string discard = options.hasDiscard ? discardTextFromArgument(options.discardText) : "";
  bool read = checkAgainstSource(lib, db, options.verifyPath, discard, &counts);
  if (!outputWritten()) return writeFailed();
  if (!read) return kExitDataNotLoaded;
  return counts.failed == 0 ? kExitAnswered : kExitMismatch;
}

int writeText(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  return outputWritten() ? kExitAnswered : writeFailed();
}

int run(const LookupOptions& options) {
  LibraryBinding lib;
  if (!bindLibrary(&lib)) return kExitDataNotLoaded;
  std::string defaultPath;
  if (executableFolder(&defaultPath)) defaultPath += "gazet.dat";
  else defaultPath.clear();
  if (options.help) return writeText(usageText(defaultPath));
  if (options.version) {
    return writeText(std::string("gazet-lookup " GAZET_VERSION_TEXT " (librarudideza ") + lib.version() + ")\n");
  }
  const std::string& path = options.dataPath.empty() ? defaultPath : options.dataPath;
  if (path.empty()) {
    printError(consoleText("找不到本程序所在的目录, 请用 --data 指定gazet.dat"));
    return kExitDataNotLoaded;
  }
  gazet_db* db = nullptr;
  int status = lib.open(path.c_str(), &db);
  if (status != GAZET_OK) {
    const char* reason = consoleCharset() == ConsoleCharset::kGbk ? lib.statusTextGbk(status)
                                                                   : lib.statusText(status);
    printError(consoleText("未能装载 ") + path + ": " + reason);
    return kExitDataNotLoaded;
  }
  int exit;
  if (!options.verifyPath.empty()) {
    exit = verify(lib, db, path, options);
  } else {
    AnswerWriter out(stdout, options.output);
    if (options.info) {
      gazet_info info;
      lib.getInfo(db, &info);
      out.writeInfo(info);
      exit = out.flush() ? kExitAnswered : writeFailed();
    } else {
      Batch batch(lib, db, &out);
      exit = options.addresses.empty() ? lookUpStdin(&batch, &out, options.integers)
                                       : lookUpArguments(options, &batch, &out);
    }
  }
  lib.close(db);
  return exit;
}

}  // namespace
}  // namespace gazet

int main(int argc, char** argv) {
  gazet::initConsole();
  gazet::LookupOptions options;
  if (!gazet::parseLookupOptions(argc, argv, &options)) return gazet::kExitBadCommandLine;
  return gazet::run(options);
}
