// The gazet_* functions of librarudideza.so. Nothing here touches shared
// state: a handle is read only, every answer goes to the caller's memory.
#include <new>

#include "common/dotted_quad.h"
#include "common/gazet_version.h"
#include "library/database.h"
#include "library/status_texts.h"
#include "library/worker_thread.h"

namespace gazet {
namespace {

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

int statusCodeOf(LoadStatus status) { return statusTextOf(status).code; }

}  // namespace gazet

extern "C" {

int gazet_open(const char* path, gazet_db** db) {
  if (db == nullptr) return GAZET_BAD_ARGUMENT;
  *db = nullptr;
  if (path == nullptr) return GAZET_BAD_ARGUMENT;
  gazet_db* opened = new (std::nothrow) gazet_db;
  if (opened == nullptr) return GAZET_NO_MEMORY;
  return gazet::finishOpen(opened, gazet::loadGazetData(path, &opened->data, gazet::threadsForOpen()), db);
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
  return gazet::finishOpen(
      opened, gazet::loadGazetDataFromBytes(std::move(copy), &opened->data, gazet::threadsForOpen()), db);
}

void gazet_close(gazet_db* db) { delete db; }

int gazet_lookup_with(const gazet_db* db, uint32_t address, unsigned flags, gazet_answer* answer) {
  if (db == nullptr || answer == nullptr || (flags & ~unsigned(GAZET_RANGE)) != 0) return GAZET_BAD_ARGUMENT;
  db->data.table.find(address, (flags & GAZET_RANGE) != 0, answer);
  return GAZET_OK;
}

int gazet_lookup(const gazet_db* db, uint32_t address, gazet_answer* answer) {
  return gazet_lookup_with(db, address, GAZET_RANGE, answer);
}

int gazet_lookup_text(const gazet_db* db, const char* dotted, gazet_answer* answer) {
  if (db == nullptr || answer == nullptr || dotted == nullptr) return GAZET_BAD_ARGUMENT;
  uint32_t address = 0;
  if (!gazet::parseDottedQuad(dotted, &address)) return GAZET_BAD_ADDRESS;
  return gazet_lookup(db, address, answer);
}

int gazet_lookup_many_with(const gazet_db* db, const uint32_t* addresses, size_t count, unsigned flags,
                           gazet_answer* answers) {
  if (db == nullptr || (count != 0 && (addresses == nullptr || answers == nullptr)) ||
      (flags & ~unsigned(GAZET_RANGE)) != 0) {
    return GAZET_BAD_ARGUMENT;
  }
  db->data.table.findMany(addresses, count, (flags & GAZET_RANGE) != 0, answers);
  return GAZET_OK;
}

int gazet_lookup_many(const gazet_db* db, const uint32_t* addresses, size_t count,
                      gazet_answer* answers) {
  return gazet_lookup_many_with(db, addresses, count, GAZET_RANGE, answers);
}

int gazet_get_info(const gazet_db* db, gazet_info* info) {
  if (db == nullptr || info == nullptr) return GAZET_BAD_ARGUMENT;
  gazet_answer edition;
  db->data.table.find(0xFFFFFFFF, false, &edition);
  info->record_count = db->data.recordCount;
  info->built = db->data.dateText;
  info->packed = db->data.packed ? 1 : 0;
  info->edition_country = edition.country;
  info->edition_country_length = edition.country_length;
  info->edition_area = edition.area;
  info->edition_area_length = edition.area_length;
  return GAZET_OK;
}

const char* gazet_status_text(int status) { return gazet::statusTextOf(status).utf8; }

const char* gazet_status_text_gbk(int status) { return gazet::statusTextOf(status).gbk; }

const char* gazet_version(void) { return GAZET_VERSION_TEXT; }

}  // extern "C"
