/*
 * Puts a reading's outcome into console lines. A failure gives the one line of its status and ends
 * there, so the counts are looked at after a success alone; the notes on replaced characters and
 * on an unmatched discard text then follow the record count.
 */
#include "tool/source_messages.h"

#include "common/console.h"

namespace gazet {
namespace {

void printFailure(const SourceOutcome& outcome) {
  // kRead is listed though it prints nothing, and there is no default, so a compiler that checks
  // enum switches can point out a status without a message.
  switch (outcome.status) {
    case SourceStatus::kRead:
      return;
    case SourceStatus::kCannotOpen:
      ConsoleLine().text("无法打开").raw(outcome.path).end();
      return;
    case SourceStatus::kNoMemory:
      printLine("无法分配内存");
      return;
    case SourceStatus::kDamaged:
      ConsoleLine().raw(outcome.path).text("文件有损坏").end();
      return;
    case SourceStatus::kVariant:
      ConsoleLine().raw(outcome.path).text("可能是一种qqwry.dat变种格式,不被本程序支持.").end();
      return;
    case SourceStatus::kOutOfOrder:
      printLine("QQwry.dat有逻辑错误,请确保生成它的程序没有问题.");
      return;
    case SourceStatus::kNoCountryField:
      ConsoleLine().raw(outcome.path).text("的字段中没有country_name,无法得到地址文本").end();
      return;
    case SourceStatus::kNoIpv4:
      ConsoleLine().raw(outcome.path).text("中没有IPv4数据").end();
      return;
  }
}

bool hasSpaceAtAnEnd(std::string_view text) {
  return !text.empty() && (text.front() == ' ' || text.back() == ' ');
}

}  // namespace

const char* sourceFormatName(SourceFormat format) {
  return format == SourceFormat::kIpdb ? "ipdb" : "qqwry";
}

void printSourceOutcome(const SourceOutcome& outcome, std::string_view discardText) {
  if (!outcome.ok()) {
    printFailure(outcome);
    return;
  }
  ConsoleLine().text("共有").number(outcome.validCount).text("条有效数据").end();
  if (outcome.replacedCharacters != 0) {
    ConsoleLine()
        .text("有")
        .number(outcome.replacedCharacters)
        .text("个字符在GBK中没有,已换作\"?\"")
        .end();
  }
  if (!discardText.empty() && outcome.discardMatches == 0) {
    // Address texts are trimmed before they are compared, so " IANA " can match none of them; the
    // line then names the spaces as the cause.
    if (hasSpaceAtAnEnd(discardText)) {
      printLine("要丢弃的地理地址首尾有空格,而地址文本比较前已去掉首尾空格,所以没有丢弃任何文本");
    } else {
      printLine("没有与要丢弃的地理地址相同的地址文本,没有丢弃任何文本");
    }
  }
}

}  // namespace gazet
