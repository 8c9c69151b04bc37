// The gazet_* functions of librarudideza.so. Nothing here touches shared
// state: a handle is read only, every answer goes to the caller's memory.
#include <cstring>
#include <new>

#include "common/address6_text.h"
#include "common/dotted_quad.h"
#include "common/gazet_version.h"
#include "library/data_file.h"
#include "library/database.h"

namespace gazet {
namespace {

struct StatusText {
  const char* utf8;
  const char* gbk;
};

// Indexed by status code; the load failures say what the classic exports' messages say.
constexpr StatusText kStatusTexts[] = {
    {"成功", "\xB3\xC9\xB9\xA6"},
    {"无法打开文件", "\xCE\xDE\xB7\xA8\xB4\xF2\xBF\xAA\xCE\xC4\xBC\xFE"},
    {"无法分配内存", "\xCE\xDE\xB7\xA8\xB7\xD6\xC5\xE4\xC4\xDA\xB4\xE6"},
    {"无法读入文件", "\xCE\xDE\xB7\xA8\xB6\xC1\xC8\xEB\xCE\xC4\xBC\xFE"},
    {"Gazet.dat文件已损坏,请重新下载.",
     "Gazet.dat\xCE\xC4\xBC\xFE\xD2\xD1\xCB\xF0\xBB\xB5,\xC7\xEB\xD6\xD8\xD0\xC2\xCF\xC2\xD4\xD8."},
    {"gazet.dat格式版本与本程序不附.",
     "gazet.dat\xB8\xF1\xCA\xBD\xB0\xE6\xB1\xBE\xD3\xEB\xB1\xBE\xB3\xCC\xD0\xF2\xB2\xBB\xB8\xBD."},
    {"无法初始化解码器.", "\xCE\xDE\xB7\xA8\xB3\xF5\xCA\xBC\xBB\xAF\xBD\xE2\xC2\xEB\xC6\xF7."},
    {"无法解压数据.", "\xCE\xDE\xB7\xA8\xBD\xE2\xD1\xB9\xCA\xFD\xBE\xDD."},
    {"不是IPv4地址", "\xB2\xBB\xCA\xC7IPv4\xB5\xD8\xD6\xB7"},
    {"缺少参数", "\xC8\xB1\xC9\xD9\xB2\xCE\xCA\xFD"},
    {"没有该地址族的数据", "\xC3\xBB\xD3\xD0\xB8\xC3\xB5\xD8\xD6\xB7\xD7\xE5\xB5\xC4\xCA\xFD\xBE\xDD"},
    {"两个句柄含有同一地址族的数据",
     "\xC1\xBD\xB8\xF6\xBE\xE4\xB1\xFA\xBA\xAC\xD3\xD0\xCD\xAC\xD2\xBB\xB5\xD8\xD6\xB7\xD7\xE5\xB5\xC4\xCA\xFD\xBE\xDD"},
};
constexpr StatusText kUnknownStatus = {"未知状态", "\xCE\xB4\xD6\xAA\xD7\xB4\xCC\xAC"};

const StatusText& statusText(int status) {
  constexpr int kCount = int(sizeof kStatusTexts / sizeof kStatusTexts[0]);
  return status >= 0 && status < kCount ? kStatusTexts[status] : kUnknownStatus;
}

// Takes a loaded handle, or releases it and keeps nothing.
int finishOpen(gazet_db* db, LoadStatus status, gazet_db** out) {
  if (status != LoadStatus::kLoaded) {
    delete db;
    return statusCodeOf(status);
  }
  *out = db;
  return GAZET_OK;
}

}  // namespace

int statusCodeOf(LoadStatus status) {
  switch (status) {
    case LoadStatus::kLoaded: return GAZET_OK;
    case LoadStatus::kCannotOpen: return GAZET_CANNOT_OPEN;
    case LoadStatus::kNoMemory: return GAZET_NO_MEMORY;
    case LoadStatus::kCannotRead: return GAZET_CANNOT_READ;
    case LoadStatus::kDamaged: return GAZET_DAMAGED;
    case LoadStatus::kBadVersion: return GAZET_BAD_VERSION;
    case LoadStatus::kBadProperties: return GAZET_BAD_PROPERTIES;
    case LoadStatus::kUnpackFailed: return GAZET_UNPACK_FAILED;
  }
  return GAZET_DAMAGED;
}

}  // namespace gazet

extern "C" {

int gazet_open(const char* path, gazet_db** db) {
  if (db == nullptr) return GAZET_BAD_ARGUMENT;
  *db = nullptr;
  if (path == nullptr) return GAZET_BAD_ARGUMENT;
  gazet::OwnedBytes file;
  const gazet::LoadStatus read = gazet::readDataFile(path, &file);
  if (read != gazet::LoadStatus::kLoaded) return gazet::statusCodeOf(read);
  gazet_db* opened = new (std::nothrow) gazet_db;
  if (opened == nullptr) return GAZET_NO_MEMORY;
  return gazet::finishOpen(opened, gazet::loadEitherData(std::move(file), opened), db);
}

int gazet_open_bytes(const void* bytes, size_t size, gazet_db** db) {
  if (db == nullptr) return GAZET_BAD_ARGUMENT;
  *db = nullptr;
  if (bytes == nullptr && size != 0) return GAZET_BAD_ARGUMENT;
  gazet::OwnedBytes copy;
  if (!copy.allocate(size)) return GAZET_NO_MEMORY;
  if (size != 0) std::memcpy(copy.data.get(), bytes, size);
  gazet_db* opened = new (std::nothrow) gazet_db;
  if (opened == nullptr) return GAZET_NO_MEMORY;
  return gazet::finishOpen(opened, gazet::loadEitherData(std::move(copy), opened), db);
}

void gazet_close(gazet_db* db) { delete db; }

int gazet_lookup(const gazet_db* db, uint32_t address, gazet_answer* answer) {
  if (db == nullptr || answer == nullptr) return GAZET_BAD_ARGUMENT;
  if ((db->families & GAZET_FAMILY_IPV4) == 0) return GAZET_NO_FAMILY;
  const gazet::LookupTable& t = db->data.table;
  gazet::fillAnswer(t, address, gazet::findInterval(t, address), answer);
  return GAZET_OK;
}

int gazet_lookup_text(const gazet_db* db, const char* dotted, gazet_answer* answer) {
  if (db == nullptr || answer == nullptr || dotted == nullptr) return GAZET_BAD_ARGUMENT;
  uint32_t address = 0;
  if (gazet::parseDottedQuad(dotted, &address)) return gazet_lookup(db, address, answer);
  // An IPv4-mapped IPv6 text names an IPv4 address too.
  gazet::Address6 a;
  if (!gazet::parseAddress6(dotted, std::strlen(dotted), &a) || !gazet::isMappedIpv4(a)) return GAZET_BAD_ADDRESS;
  return gazet_lookup(db, uint32_t(a.low), answer);
}

int gazet_lookup_many(const gazet_db* db, const uint32_t* addresses, size_t count,
                      gazet_answer* answers) {
  if (db == nullptr || (count != 0 && (addresses == nullptr || answers == nullptr))) {
    return GAZET_BAD_ARGUMENT;
  }
  if ((db->families & GAZET_FAMILY_IPV4) == 0) return GAZET_NO_FAMILY;
  const gazet::LookupTable& t = db->data.table;
  // Positions a chunk at a time, in a buffer on the stack: nothing is allocated.
  constexpr size_t kChunk = 256;
  uint32_t positions[kChunk];
  for (size_t done = 0; done < count; done += kChunk) {
    size_t n = count - done < kChunk ? count - done : kChunk;
    gazet::findIntervals(t, addresses + done, n, positions);
    for (size_t i = 0; i < n; ++i) {
      gazet::fillAnswer(t, addresses[done + i], positions[i], &answers[done + i]);
    }
  }
  return GAZET_OK;
}

int gazet_get_info(const gazet_db* db, gazet_info* info) {
  if (db == nullptr || info == nullptr) return GAZET_BAD_ARGUMENT;
  if ((db->families & GAZET_FAMILY_IPV4) == 0) return gazet_get_info6(db, info);
  const gazet::LookupTable& t = db->data.table;
  gazet_answer edition;
  gazet::fillAnswer(t, 0xFFFFFFFF, uint32_t(t.intervalCount() - 1), &edition);
  gazet::fillInfo(db->data.recordCount, db->data.dateText, db->data.packed, edition.country,
                  edition.country_length, edition.area, edition.area_length, info);
  return GAZET_OK;
}

const char* gazet_status_text(int status) { return gazet::statusText(status).utf8; }

const char* gazet_status_text_gbk(int status) { return gazet::statusText(status).gbk; }

const char* gazet_version(void) { return GAZET_VERSION_TEXT; }

}  // extern "C"
