#include "library/load_report.h"

#include "common/console.h"

namespace gazet {
namespace {

std::string programText(const std::string& utf8, bool gbkConsole) {
  std::string gbk;
  // Every program text has a GBK form; fall back to the bytes anyway.
  if (gbkConsole && utf8ToGbk(utf8, &gbk)) return gbk;
  return utf8;
}

}  // namespace

LoadMessage loadMessageFor(LoadStatus status, const std::string& path) {
  switch (status) {
    case LoadStatus::kLoaded: return {};
    case LoadStatus::kCannotOpen: return {path, true, "无法打开文件"};
    case LoadStatus::kNoMemory: return {"无法分配内存", false, ""};
    case LoadStatus::kCannotRead: return {path, true, "无法读入文件"};
    case LoadStatus::kDamaged: return {"Gazet.dat文件已损坏,请重新下载.", false, ""};
    case LoadStatus::kBadVersion: return {"gazet.dat格式版本与本程序不附.", false, ""};
    case LoadStatus::kBadProperties: return {"无法初始化解码器.", false, ""};
    case LoadStatus::kUnpackFailed: return {"无法解压数据.", false, ""};
  }
  return {};
}

std::string messageLine(const LoadMessage& message, bool gbkConsole) {
  std::string text = message.textIsPath ? message.text : programText(message.text, gbkConsole);
  if (message.caption.empty()) return text;
  return programText(message.caption, gbkConsole) + ": " + text;
}

}  // namespace gazet
