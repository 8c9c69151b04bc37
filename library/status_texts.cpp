#include "library/status_texts.h"

#include "library/include/rarudideza.h"

namespace gazet {
namespace {

// One row a status. A GBK escape that a hex digit follows is ended by
// closing the literal ("\xB5" "A"): the test checks every row against the
// GBK encoding of its UTF-8 text.
constexpr ReportForm kText = ReportForm::kText;
constexpr ReportForm kPath = ReportForm::kPathUnderCaption;
constexpr StatusText kStatusTexts[] = {
    {GAZET_OK, LoadStatus::kLoaded, kText, "成功", "\xB3\xC9\xB9\xA6"},
    {GAZET_CANNOT_OPEN, LoadStatus::kCannotOpen, kPath, "无法打开文件",
     "\xCE\xDE\xB7\xA8\xB4\xF2\xBF\xAA\xCE\xC4\xBC\xFE"},
    {GAZET_NO_MEMORY, LoadStatus::kNoMemory, kText, "无法分配内存",
     "\xCE\xDE\xB7\xA8\xB7\xD6\xC5\xE4\xC4\xDA\xB4\xE6"},
    {GAZET_CANNOT_READ, LoadStatus::kCannotRead, kPath, "无法读入文件",
     "\xCE\xDE\xB7\xA8\xB6\xC1\xC8\xEB\xCE\xC4\xBC\xFE"},
    {GAZET_DAMAGED, LoadStatus::kDamaged, kText, "Gazet.dat文件已损坏,请重新下载.",
     "Gazet.dat\xCE\xC4\xBC\xFE\xD2\xD1\xCB\xF0\xBB\xB5,\xC7\xEB\xD6\xD8\xD0\xC2\xCF\xC2\xD4\xD8."},
    {GAZET_BAD_VERSION, LoadStatus::kBadVersion, kText, "gazet.dat格式版本与本程序不附.",
     "gazet.dat\xB8\xF1\xCA\xBD\xB0\xE6\xB1\xBE\xD3\xEB\xB1\xBE\xB3\xCC\xD0\xF2\xB2\xBB\xB8\xBD."},
    {GAZET_BAD_PROPERTIES, LoadStatus::kBadProperties, kText, "无法初始化解码器.",
     "\xCE\xDE\xB7\xA8\xB3\xF5\xCA\xBC\xBB\xAF\xBD\xE2\xC2\xEB\xC6\xF7."},
    {GAZET_UNPACK_FAILED, LoadStatus::kUnpackFailed, kText, "无法解压数据.",
     "\xCE\xDE\xB7\xA8\xBD\xE2\xD1\xB9\xCA\xFD\xBE\xDD."},
    {GAZET_BAD_ADDRESS, std::nullopt, kText, "不是IPv4地址", "\xB2\xBB\xCA\xC7IPv4\xB5\xD8\xD6\xB7"},
    {GAZET_BAD_ARGUMENT, std::nullopt, kText, "缺少参数", "\xC8\xB1\xC9\xD9\xB2\xCE\xCA\xFD"},
    {GAZET_NO_FAMILY, std::nullopt, kText, "没有该地址族的数据",
     "\xC3\xBB\xD3\xD0\xB8\xC3\xB5\xD8\xD6\xB7\xD7\xE5\xB5\xC4\xCA\xFD\xBE\xDD"},
    {GAZET_SAME_FAMILY, std::nullopt, kText, "两个句柄含有同一地址族的数据",
     "\xC1\xBD\xB8\xF6\xBE\xE4\xB1\xFA\xBA\xAC\xD3\xD0\xCD\xAC\xD2\xBB\xB5\xD8\xD6\xB7\xD7\xE5\xB5\xC4\xCA\xFD\xBE\xDD"},
};
constexpr StatusText kUnknownStatus = {-1, std::nullopt, kText, "未知状态",
                                       "\xCE\xB4\xD6\xAA\xD7\xB4\xCC\xAC"};

}  // namespace

std::span<const StatusText> statusTexts() { return kStatusTexts; }

const StatusText& statusTextOf(int code) {
  for (const StatusText& row : kStatusTexts) {
    if (row.code == code) return row;
  }
  return kUnknownStatus;
}

const StatusText& statusTextOf(LoadStatus status) {
  for (const StatusText& row : kStatusTexts) {
    if (row.load == status) return row;
  }
  // Every load status has its row (the test checks it); a damaged file is
  // the safe reading of one that had none.
  return statusTextOf(GAZET_DAMAGED);
}

}  // namespace gazet
