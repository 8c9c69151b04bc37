/*
 * Answers IPv4 lookups through ip2region and libmaxminddb, each compiled in by its own macro;
 * without it, that peer reports itself absent and its lookup does nothing. open() fills the shared
 * State, and hasXdb() and hasMmdb() then tell which lookup may be called, as the lookups
 * themselves do not test this. The destructor releases what open() acquired.
 */
#include "bench/lookup_peers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#if GAZET_HAVE_IP2REGION
extern "C" {
#include "xdb_api.h"
}
#endif
#if GAZET_HAVE_MAXMINDDB
#include <maxminddb.h>
#endif

namespace gazet {

struct LookupPeers::State {
#if GAZET_HAVE_IP2REGION
  xdb_content_t* content = nullptr;
  xdb_searcher_t searcher{};
  xdb_region_buffer_t region{};
  // The buffer that region currently wraps, compared by pointer only: the same pointer with
  // another room keeps the first room.
  char* regionRoom = nullptr;
#endif
#if GAZET_HAVE_MAXMINDDB
  MMDB_s mmdb{};
  bool mmdbOpen = false;
#endif
};

LookupPeers::LookupPeers() : state_(std::make_unique<State>()) {}

LookupPeers::~LookupPeers() {
#if GAZET_HAVE_IP2REGION
  if (state_->content != nullptr) xdb_free_content(state_->content);
#endif
#if GAZET_HAVE_MAXMINDDB
  if (state_->mmdbOpen) MMDB_close(&state_->mmdb);
#endif
}

void LookupPeers::open(const std::string& xdbPath, const std::string& mmdbPath) {
#if GAZET_HAVE_IP2REGION
  state_->content = xdb_load_content_from_file(xdbPath.c_str());
  // A non-null content doubles as the sign of a usable searcher, so when the searcher cannot be
  // set up the content is freed and nulled; the destructor then does not free it twice.
  if (state_->content != nullptr && xdb_new_with_buffer(xdb_version_v4(), &state_->searcher, state_->content) != 0) {
    xdb_free_content(state_->content);
    state_->content = nullptr;
  }
#else
  (void)xdbPath;
#endif
#if GAZET_HAVE_MAXMINDDB
  state_->mmdbOpen = MMDB_open(mmdbPath.c_str(), MMDB_MODE_MMAP, &state_->mmdb) == MMDB_SUCCESS;
#else
  (void)mmdbPath;
#endif
}

bool LookupPeers::hasXdb() const {
#if GAZET_HAVE_IP2REGION
  return state_->content != nullptr;
#else
  return false;
#endif
}

bool LookupPeers::hasMmdb() const {
#if GAZET_HAVE_MAXMINDDB
  return state_->mmdbOpen;
#else
  return false;
#endif
}

void LookupPeers::searchXdb(uint32_t address, char* out, size_t room) {
#if GAZET_HAVE_IP2REGION
  // The caller's buffer wrapped once (its initialisation clears it whole),
  // then every search writes into it.
  if (state_->regionRoom != out) {
    xdb_region_buffer_init(&state_->region, out, room);
    state_->regionRoom = out;
  }
  // Most significant byte first: 0x01020304 becomes {1, 2, 3, 4}, that is 1.2.3.4.
  const bytes_ip_t ip[4] = {uint8_t(address >> 24), uint8_t(address >> 16), uint8_t(address >> 8),
                            uint8_t(address)};
  xdb_search(&state_->searcher, ip, 4, &state_->region);
#else
  (void)address, (void)out, (void)room;
#endif
}

void LookupPeers::lookUpMmdb(uint32_t address, PeerTexts* out) {
#if GAZET_HAVE_MAXMINDDB
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(address);
  int error = 0;
  MMDB_lookup_result_s r = MMDB_lookup_sockaddr(&state_->mmdb, reinterpret_cast<sockaddr*>(&sa), &error);
  // On an error or a miss *out keeps what the caller had in it.
  if (error != MMDB_SUCCESS || !r.found_entry) return;
  MMDB_entry_data_s value;
  // The text is not NUL-terminated and points into the mapped file, so it needs its length and is
  // valid only until MMDB_close.
  if (MMDB_get_value(&r.entry, &value, "country", nullptr) == MMDB_SUCCESS && value.has_data) {
    out->country = value.utf8_string;
    out->countryLength = value.data_size;
  }
  if (MMDB_get_value(&r.entry, &value, "area", nullptr) == MMDB_SUCCESS && value.has_data) {
    out->area = value.utf8_string;
    out->areaLength = value.data_size;
  }
#else
  (void)address, (void)out;
#endif
}

bool loadXdbContent(const char* path) {
#if GAZET_HAVE_IP2REGION
  return xdb_load_content_from_file(path) != nullptr;
#else
  (void)path;
  return false;
#endif
}

}  // namespace gazet
