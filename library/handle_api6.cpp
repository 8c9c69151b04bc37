// The IPv6 handle functions of the library: lookups of 16-byte addresses
// and IPv6 texts, the pair of files in one handle. As handle_api.cpp:
// nothing here touches shared state.
#include <cstring>

#include "common/address6_text.h"
#include "common/dotted_strict_parse.h"
#include "gazetfmt/gazet6_format.h"
#include "library/database.h"
#include "library/heap.h"

namespace gazet {

// Picks the loader by the content of the bytes, not by a file name. The family bit is set before
// loading and so is set even if the load fails; the open functions then destroy the handle, and
// nobody sees it. The check has to come before the bytes are moved into a loader.
LoadStatus loadEitherData(OwnedBytes file, gazet_db* db, unsigned threads) {
  if (isGazet6File(file.span())) {
    db->families = GAZET_FAMILY_IPV6;
    return loadGazet6DataFromBytes(static_cast<OwnedBytes&&>(file), &db->data6, threads);
  }
  db->families = GAZET_FAMILY_IPV4;
  return loadGazetDataFromBytes(static_cast<OwnedBytes&&>(file), &db->data, threads);
}

namespace {

// A mapped address counts as IPv4 although it arrives as 16 bytes, so one test against the
// handle's family bits tells whether its data is there.
unsigned familyOf(Address6 a) { return isMappedIpv4(a) ? GAZET_FAMILY_IPV4 : GAZET_FAMILY_IPV6; }

void fillAnswer6(const Table6& t, const Interval6& i, gazet_answer6* out) {
  out->country = text6At(t, countryOf(i.answer));
  out->country_length = text6Length(t, countryOf(i.answer));
  out->area = text6At(t, areaOf(i.answer));
  out->area_length = text6Length(t, areaOf(i.answer));
  address6ToBytes(i.first, out->first);
  address6ToBytes(i.last, out->last);
}

// An IPv4-mapped address from the IPv4 data, its bounds mapped.
void fillMapped(const gazet_db* db, Address6 a, gazet_answer6* out) {
  gazet_answer v4;
  // The status is not looked at, so callers must have made sure that the handle has IPv4 data;
  // otherwise v4 would be read unset.
  gazet_lookup(db, uint32_t(a.low), &v4);
  out->country = v4.country;
  out->country_length = v4.country_length;
  out->area = v4.area;
  out->area_length = v4.area_length;
  address6ToBytes(mappedAddress(v4.first), out->first);
  address6ToBytes(mappedAddress(v4.last), out->last);
}

// The edition's answer. The ipdb editions name themselves at ::1 (their top
// address is multicast space); data whose ::1 has no place of its own
// names itself at the top address, as gazet.dat does at 255.255.255.255.
void fillEdition6(const Table6& t, gazet_answer6* out) {
  fillAnswer6(t, findInterval6(t, Address6{0, 1}), out);
  // The text's size is taken without its terminator, and the lengths are compared first so that
  // memcmp reads no further than the country goes. An empty area is required as well: an entry
  // with an area has a name of its own.
  const bool unknown = out->area_length == 0 && out->country_length == sizeof kUnknownCountryText - 1 &&
                       std::memcmp(out->country, kUnknownCountryText, out->country_length) == 0;
  if (unknown) fillAnswer6(t, findInterval6(t, kTopAddress6), out);
}

// Expects arguments already checked for null. The family test comes first because both branches
// below rely on their data being loaded.
int lookUp(const gazet_db* db, Address6 a, gazet_answer6* answer) {
  if ((db->families & familyOf(a)) == 0) return GAZET_NO_FAMILY;
  if (isMappedIpv4(a)) {
    fillMapped(db, a, answer);
  } else {
    fillAnswer6(db->data6.table, findInterval6(db->data6.table, a), answer);
  }
  return GAZET_OK;
}

}  // namespace
}  // namespace gazet

extern "C" {

unsigned gazet_families(const gazet_db* db) { return db == nullptr ? 0 : db->families; }

int gazet_get_info6(const gazet_db* db, gazet_info* info) {
  if (db == nullptr || info == nullptr) return GAZET_BAD_ARGUMENT;
  if ((db->families & GAZET_FAMILY_IPV6) == 0) return GAZET_NO_FAMILY;
  const gazet::Table6& t = db->data6.table;
  gazet_answer6 edition;
  gazet::fillEdition6(t, &edition);
  gazet::fillInfo(db->data6.recordCount, db->data6.dateText, db->data6.packed, edition.country,
                  edition.country_length, edition.area, edition.area_length, info);
  return GAZET_OK;
}

int gazet_lookup6(const gazet_db* db, const uint8_t address[16], gazet_answer6* answer) {
  if (db == nullptr || address == nullptr || answer == nullptr) return GAZET_BAD_ARGUMENT;
  return gazet::lookUp(db, gazet::address6FromBytes(address), answer);
}

int gazet_lookup_text6(const gazet_db* db, const char* text, gazet_answer6* answer) {
  if (db == nullptr || text == nullptr || answer == nullptr) return GAZET_BAD_ARGUMENT;
  const size_t length = std::strlen(text);
  gazet::Address6 a;
  uint32_t v4 = 0;
  if (gazet::parseDottedStrict(std::string_view(text, length), &v4)) {
    a = gazet::mappedAddress(v4);
  } else if (!gazet::parseAddress6(text, length, &a)) {
    return GAZET_BAD_ADDRESS;
  }
  return gazet::lookUp(db, a, answer);
}

int gazet_lookup6_many(const gazet_db* db, const uint8_t* addresses, size_t count, gazet_answer6* answers) {
  if (db == nullptr || (count != 0 && (addresses == nullptr || answers == nullptr))) return GAZET_BAD_ARGUMENT;
  // A full pass over the families before any answer is written: a batch with one address the
  // handle cannot serve is refused as a whole and leaves the answers as they were.
  for (size_t i = 0; i < count; ++i) {
    if ((db->families & gazet::familyOf(gazet::address6FromBytes(addresses + 16 * i))) == 0) {
      return GAZET_NO_FAMILY;
    }
  }
  // A chunk at a time, in buffers on the stack: the IPv6 addresses go
  // through the tree side by side, the mapped ones through the IPv4 table.
  constexpr size_t kChunk = 256;
  gazet::Address6 wanted[kChunk];
  // Remembers where each IPv6 address of the chunk stood in the batch. If a chunk starts with a
  // mapped address followed by two others, wanted holds two addresses and at holds 1 and 2.
  size_t at[kChunk];
  gazet::Interval6 found[kChunk];
  for (size_t done = 0; done < count; done += kChunk) {
    // The last chunk may be shorter: 600 addresses are handled as 256, 256 and 88.
    const size_t n = count - done < kChunk ? count - done : kChunk;
    size_t k = 0;
    for (size_t i = done; i < done + n; ++i) {
      const gazet::Address6 a = gazet::address6FromBytes(addresses + 16 * i);
      if (gazet::isMappedIpv4(a)) {
        gazet::fillMapped(db, a, &answers[i]);
      } else {
        wanted[k] = a;
        at[k++] = i;
      }
    }
    // A chunk of mapped addresses has nothing for the tree, and a handle with IPv4 data alone has
    // no IPv6 table to search.
    if (k == 0) continue;
    const gazet::Table6& t = db->data6.table;
    gazet::findIntervals6(t, wanted, k, found);
    for (size_t j = 0; j < k; ++j) gazet::fillAnswer6(t, found[j], &answers[at[j]]);
  }
  return GAZET_OK;
}

// On success both inputs are consumed and must not be used or closed again; on each error they are
// unchanged and still the caller's. The inputs may come in either order.
int gazet_combine(gazet_db* a, gazet_db* b, gazet_db** both) {
  if (both == nullptr) return GAZET_BAD_ARGUMENT;
  *both = nullptr;
  if (a == nullptr || b == nullptr || a == b) return GAZET_BAD_ARGUMENT;
  // Any shared family is refused, so a pair, which has both bits, cannot be combined with a
  // further file.
  if ((a->families & b->families) != 0) return GAZET_SAME_FAMILY;
  gazet_db* joined = gazet::createOnHeap<gazet_db>();
  // The new handle is created before anything is moved, so running out of memory leaves both
  // inputs whole.
  if (joined == nullptr) return GAZET_NO_MEMORY;
  gazet_db* v4 = (a->families & GAZET_FAMILY_IPV4) != 0 ? a : b;
  gazet_db* v6 = v4 == a ? b : a;
  joined->data = static_cast<gazet::LoadedData&&>(v4->data);
  joined->data6 = static_cast<gazet::LoadedData6&&>(v6->data6);
  joined->families = a->families | b->families;
  // The data has moved into the joined handle by now, so these calls release the emptied shells.
  // They must stay after the two moves.
  gazet::destroyOnHeap(a);
  gazet::destroyOnHeap(b);
  *both = joined;
  return GAZET_OK;
}

}  // extern "C"
