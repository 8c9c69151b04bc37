/*
 * Words the outcomes of writers for the console and tells callers through a bool whether the
 * output was written. reportLibraryWrite handles the cases it phrases differently and passes the
 * rest to reportWrite. packingDisplay picks one of two callback sets that share printPackResult;
 * the in-place set keeps one console line open from started to finished, so the callbacks must run
 * in that order.
 */
#include "tool/messages.h"

#include <memory>

#include "common/console.h"
#include "common/file_output.h"

namespace gazet {
namespace {

constexpr std::string_view kPackingText = "正在LZMA压缩,请稍等...";
// Wide enough to blank the longest progress suffix, " 100%".
constexpr std::string_view kProgressBlank = "     ";

// A line's end that names the system's reason: " (" reason ")".
void endWithReason(ConsoleLine& line, int error) {
  line.text(" (").raw(systemErrorText(error)).text(")").end();
}

void printPackResult(const PackOutcome& pack) {
  // Packing that succeeded without its result being used prints nothing.
  if (pack.code != kPackOk) {
    ConsoleLine().text("无法压缩数据.错误代码:").signedNumber(pack.code).end();
  } else if (pack.used) {
    ConsoleLine().text("压缩成功, 压缩前:").number(pack.plainSize).text(" 压缩后:").number(pack.packedSize).end();
  }
}

PackWatch packingLines() {
  PackWatch watch;
  watch.started = [] { printLine(kPackingText); };
  watch.finished = printPackResult;
  return watch;
}

// The first line redrawn in place as the share packed grows, and left as it
// reads without progress at the end.
PackWatch packingInPlace() {
  // Shared ownership keeps the last percentage alive in the callback after this function returns.
  // No real percentage equals -1, so even 0% is drawn the first time.
  auto shown = std::make_shared<int>(-1);
  PackWatch watch;
  watch.started = [] { ConsoleLine().text(kPackingText).endNoNewline(); };
  watch.advanced = [shown](uint64_t done, uint64_t total) {
    // A zero total counts as complete, which avoids dividing by zero. The division rounds down:
    // 199 of 200 shows 99, and 100 needs done to reach total.
    int percent = total == 0 ? 100 : int(done * 100 / total);
    if (percent == *shown) return;
    *shown = percent;
    ConsoleLine().raw("\r").text(kPackingText).raw(" ").number(uint64_t(percent)).raw("%").endNoNewline();
  };
  watch.finished = [](const PackOutcome& pack) {
    // The first pass overwrites the percentage with blanks; the second redraws the text so that
    // the line ends right after it.
    ConsoleLine().raw("\r").text(kPackingText).raw(kProgressBlank).raw("\r").text(kPackingText).end();
    printPackResult(pack);
  };
  return watch;
}

}  // namespace

bool reportWrite(const WriteOutcome& outcome, std::string_view cannotCreate) {
  switch (outcome.status) {
    case WriteStatus::kWritten:
      return true;
    case WriteStatus::kCannotCreate: {
      ConsoleLine line;
      endWithReason(line.text(cannotCreate).raw(outcome.path), outcome.error);
      return false;
    }
    case WriteStatus::kCannotWrite:
      printWriteFailure(outcome);
      return false;
    case WriteStatus::kAreaTooLarge:
      printLine("记录区达到16777216字节,超出gazet.dat的24位偏移,未生成文件");
      return false;
    case WriteStatus::kTooManyTexts:
      printLine("错误:IP数据已经超过gbwry.dat格式所能容纳的最大容量,不能转换.");
      return false;
    case WriteStatus::kNoImage:
      ConsoleLine().text("本程序中没有").raw(outcome.path).end();
      return false;
  }
  // Each case above returns, so this is for a status value that none of them names, counted as not
  // written.
  return false;
}

bool reportLibraryWrite(const WriteOutcome& outcome, std::string_view fileName) {
  // A host that has the library loaded keeps it from being replaced, which
  // the system may only tell when the new file is moved over it.
  if (outcome.status == WriteStatus::kCannotCreate ||
      (outcome.status == WriteStatus::kCannotWrite && isSharingFailure(outcome.error))) {
    ConsoleLine line;
    line.text("生成").raw(fileName).text("时出现错误,请关闭正在调用").raw(fileName).text("的程序.");
    endWithReason(line, outcome.error);
    return false;
  }
  // Handled here because reportWrite would print outcome.path instead of fileName.
  if (outcome.status == WriteStatus::kNoImage) {
    ConsoleLine().text("本程序中没有").raw(fileName).end();
    return false;
  }
  // kCannotCreate has already returned above, so the empty prefix is never printed.
  if (!reportWrite(outcome, "")) return false;
  // Whole KB, rounded down: 2047 bytes are shown as 1KB.
  ConsoleLine().text("成功生成了").raw(fileName).text("  共").number(outcome.size / 1024).text("KB").end();
  return true;
}

void printWriteFailure(const WriteOutcome& outcome) {
  ConsoleLine line;
  endWithReason(line.text("写入失败: ").raw(outcome.path), outcome.error);
}

void printSizeSummary(const InputSummary& input, std::string_view outputLabel, uint64_t outputSize) {
  // Output as a percentage of input, divided as double and narrowed only at the end: 250 bytes
  // from 1000 give 25.
  float ratio = float(double(outputSize) / double(input.size) * 100.0);
  ConsoleLine()
      .raw(input.label)
      .text(": ")
      .number(input.size)
      .text("字节  ")
      .raw(outputLabel)
      .text(": ")
      .number(outputSize)
      .text("字节  ")
      .text("压缩率: ")
      .general(ratio)
      .text("%")
      .end();
}

PackWatch packingDisplay(bool inPlace) { return inPlace ? packingInPlace() : packingLines(); }

void printGbwryThanks() { printLine("    [感谢gbwry.dat格式说明的作者]"); }

void printGbwryTooLargeWarning() { printLine("警告: gbwry大小超过了10M, 某些程序可能不会所装载它."); }

}  // namespace gazet
