// The gazet_* functions of librarudideza.so. Nothing here touches shared
// state: a handle is read only, every answer goes to the caller's memory.
#include <cstring>

#include "common/address6_text.h"
#include "common/dotted_strict_parse.h"
#include "common/gazet_version.h"
#include "library/data_file.h"
#include "library/database.h"
#include "library/heap.h"
#include "library/status_texts.h"
#include "library/worker_thread.h"

namespace gazet {
namespace {

// Takes a loaded handle, or releases it and keeps nothing.
int finishOpen(gazet_db* db, LoadStatus status, gazet_db** out) {
  // The loader may have filled part of the handle before it failed, so the handle is destroyed
  // whole. The caller's pointer is not written here and keeps the null that both open functions
  // store before they start.
  if (status != LoadStatus::kLoaded) {
    destroyOnHeap(db);
    return statusCodeOf(status);
  }
  *out = db;
  return GAZET_OK;
}

}  // namespace

int statusCodeOf(LoadStatus status) { return statusTextOf(status).code; }

}  // namespace gazet

extern "C" {

// Reads the file first and creates the handle afterwards, so a path that cannot be opened or read
// leaves no handle to release. The same thread count serves reading and loading.
int gazet_open(const char* path, gazet_db** db) {
  if (db == nullptr) return GAZET_BAD_ARGUMENT;
  *db = nullptr;
  if (path == nullptr) return GAZET_BAD_ARGUMENT;
  const unsigned threads = gazet::threadsForOpen();
  gazet::OwnedBytes file;
  const gazet::LoadStatus read = gazet::readDataFile(path, &file, threads);
  if (read != gazet::LoadStatus::kLoaded) return gazet::statusCodeOf(read);
  gazet_db* opened = gazet::createOnHeap<gazet_db>();
  if (opened == nullptr) return GAZET_NO_MEMORY;
  return gazet::finishOpen(opened, gazet::loadEitherData(std::move(file), opened, threads), db);
}

// Loads from a private copy, because the loader takes ownership of the bytes it gets. The caller
// may free or change its buffer as soon as this returns.
int gazet_open_bytes(const void* bytes, size_t size, gazet_db** db) {
  if (db == nullptr) return GAZET_BAD_ARGUMENT;
  *db = nullptr;
  // Null with a size of 0 is let through and treated as an empty file, which the loader then
  // reports by its own status.
  if (bytes == nullptr && size != 0) return GAZET_BAD_ARGUMENT;
  gazet::OwnedBytes copy;
  if (!copy.allocate(size)) return GAZET_NO_MEMORY;
  // memcpy must not be given a null pointer even for zero bytes, hence the check.
  if (size != 0) std::memcpy(copy.data.get(), bytes, size);
  gazet_db* opened = gazet::createOnHeap<gazet_db>();
  if (opened == nullptr) return GAZET_NO_MEMORY;
  return gazet::finishOpen(opened, gazet::loadEitherData(std::move(copy), opened, gazet::threadsForOpen()), db);
}

void gazet_close(gazet_db* db) { gazet::destroyOnHeap(db); }

int gazet_lookup_with(const gazet_db* db, uint32_t address, unsigned flags, gazet_answer* answer) {
  // Refuses flag bits other than GAZET_RANGE, so 2 is a bad argument, and so is GAZET_RANGE with a
  // further bit set.
  if (db == nullptr || answer == nullptr || (flags & ~unsigned(GAZET_RANGE)) != 0) return GAZET_BAD_ARGUMENT;
  // A handle opened from an IPv6 file has a default IPv4 table, so the family must be checked
  // before the table is searched.
  if ((db->families & GAZET_FAMILY_IPV4) == 0) return GAZET_NO_FAMILY;
  db->data.table.find(address, (flags & GAZET_RANGE) != 0, answer);
  return GAZET_OK;
}

int gazet_lookup(const gazet_db* db, uint32_t address, gazet_answer* answer) {
  return gazet_lookup_with(db, address, GAZET_RANGE, answer);
}

int gazet_lookup_text(const gazet_db* db, const char* dotted, gazet_answer* answer) {
  if (db == nullptr || answer == nullptr || dotted == nullptr) return GAZET_BAD_ARGUMENT;
  uint32_t address = 0;
  if (gazet::parseDottedStrict(dotted, &address)) return gazet_lookup(db, address, answer);
  // An IPv4-mapped IPv6 text names an IPv4 address too.
  gazet::Address6 a;
  if (!gazet::parseAddress6(dotted, std::strlen(dotted), &a) || !gazet::isMappedIpv4(a)) return GAZET_BAD_ADDRESS;
  return gazet_lookup(db, uint32_t(a.low), answer);
}

int gazet_lookup_many_with(const gazet_db* db, const uint32_t* addresses, size_t count, unsigned flags,
                           gazet_answer* answers) {
  if (db == nullptr || (count != 0 && (addresses == nullptr || answers == nullptr)) ||
      (flags & ~unsigned(GAZET_RANGE)) != 0) {
    return GAZET_BAD_ARGUMENT;
  }
  if ((db->families & GAZET_FAMILY_IPV4) == 0) return GAZET_NO_FAMILY;
  db->data.table.findMany(addresses, count, (flags & GAZET_RANGE) != 0, answers);
  return GAZET_OK;
}

int gazet_lookup_many(const gazet_db* db, const uint32_t* addresses, size_t count,
                      gazet_answer* answers) {
  return gazet_lookup_many_with(db, addresses, count, GAZET_RANGE, answers);
}

int gazet_get_info(const gazet_db* db, gazet_info* info) {
  if (db == nullptr || info == nullptr) return GAZET_BAD_ARGUMENT;
  // An IPv6 handle is described by its IPv6 data. A pair has the IPv4 bit set and so goes on
  // below.
  if ((db->families & GAZET_FAMILY_IPV4) == 0) return gazet_get_info6(db, info);
  gazet_answer edition;
  // The edition is the answer at 255.255.255.255. The range is not asked for because just the two
  // texts are used.
  db->data.table.find(0xFFFFFFFF, false, &edition);
  gazet::fillInfo(db->data.recordCount, db->data.dateText, db->data.packed, edition.country,
                  edition.country_length, edition.area, edition.area_length, info);
  return GAZET_OK;
}

const char* gazet_status_text(int status) { return gazet::statusTextOf(status).utf8; }

const char* gazet_status_text_gbk(int status) { return gazet::statusTextOf(status).gbk; }

const char* gazet_version(void) { return GAZET_VERSION_TEXT; }

}  // extern "C"
