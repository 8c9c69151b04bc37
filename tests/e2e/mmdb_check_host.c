/* A host of libmaxminddb that checks a MaxMind DB export against what it
 * should answer: the first, the last and the middle address of every range
 * gets the range's two texts (gazet.country, gazet.area), or no record
 * where the range has no place.
 *
 *   mmdb_check_host --gazet GAZET_DAT MMDB   the ranges and answers of a
 *       gazet.dat, through the handle functions of librarudideza; each IPv4
 *       address is looked up as itself and as ::ffff:a.b.c.d
 *   mmdb_check_host --listing FILE MMDB      the ranges of a listing, one a
 *       line: FIRST TAB LAST [TAB COUNTRY TAB AREA] (UTF-8; IPv4 or IPv6
 *       texts; without the texts, no record is expected)
 *
 * Prints "ranges N, addresses M, differences D" and the first differences;
 * exits 0 only when D is 0 (2 for a usage or open error). */
#include <arpa/inet.h>
#include <iconv.h>
#include <maxminddb.h>
#include <netinet/in.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "rarudideza.h"

/* Both modes turn their input into ranges with an Expected, then pass single addresses through
   checkAddress to lookUp, which asks the open database and hands each mismatch to difference. The
   counters and the MMDB handle live in one Check that main owns and passes down. checkListing
   picks its points through checkRange, while checkGazet picks its own, because there a point may
   have another expectation than its range. main opens the database before either mode runs and
   prints the totals only when the mode returned 0. */
enum { kShownDifferences = 10, kTextRoom = 4096 };

/* The first twelve bytes of an IPv4 address stay zero, which lets middleOf treat both families as
   one 128-bit number and lets lookUp build the mapped form by setting bytes 10 and 11. */
typedef struct {
  unsigned char bytes[16]; /* network order; IPv4 in the last four */
  bool ipv4;
} Address;

/* With hasRecord false the texts are neither compared nor printed. */
typedef struct {
  bool hasRecord;
  char country[kTextRoom];
  char area[kTextRoom];
} Expected;

typedef struct {
  MMDB_s mmdb;
  unsigned long ranges, addresses, differences;
} Check;

static const char kUnknownUtf8[] = "未知数据";

static void addressText(const Address* a, char* out, size_t room) {
  if (a->ipv4) inet_ntop(AF_INET, a->bytes + 12, out, (socklen_t)room);
  else inet_ntop(AF_INET6, a->bytes, out, (socklen_t)room);
}

static bool textAt(MMDB_entry_s* entry, const char* key, char* out) {
  MMDB_entry_data_s data;
  /* A text of kTextRoom bytes or more is refused, so at most 4095 are copied and one byte is left
     for the NUL: libmaxminddb strings carry a length and no terminator. */
  if (MMDB_get_value(entry, &data, "gazet", key, NULL) != MMDB_SUCCESS || !data.has_data ||
      data.type != MMDB_DATA_TYPE_UTF8_STRING || data.data_size >= kTextRoom) {
    return false;
  }
  memcpy(out, data.utf8_string, data.data_size);
  out[data.data_size] = '\0';
  return true;
}

static void difference(Check* c, const char* what, const Address* a, const Expected* want,
                       const char* country, const char* area) {
  /* The count goes up before the test, so differences past the tenth are counted but not printed. */
  if (++c->differences > kShownDifferences) return;
  char text[INET6_ADDRSTRLEN];
  addressText(a, text, sizeof text);
  printf("%s %s: expected %s%s%s%s, got %s / %s\n", what, text, want->hasRecord ? "" : "no record",
         want->hasRecord ? want->country : "", want->hasRecord ? " / " : "",
         want->hasRecord ? want->area : "", country, area);
}

static void lookUp(Check* c, const Address* a, bool mapped, const Expected* want) {
  struct sockaddr_in in4;
  struct sockaddr_in6 in6;
  const struct sockaddr* sa;
  if (a->ipv4 && !mapped) {
    memset(&in4, 0, sizeof in4);
    in4.sin_family = AF_INET;
    memcpy(&in4.sin_addr, a->bytes + 12, 4);
    sa = (const struct sockaddr*)&in4;
  } else {
    memset(&in6, 0, sizeof in6);
    in6.sin6_family = AF_INET6;
    memcpy(&in6.sin6_addr, a->bytes, 16);
    if (mapped) in6.sin6_addr.s6_addr[10] = in6.sin6_addr.s6_addr[11] = 0xFF;
    sa = (const struct sockaddr*)&in6;
  }
  ++c->addresses;
  int error = MMDB_SUCCESS;
  MMDB_lookup_result_s r = MMDB_lookup_sockaddr(&c->mmdb, sa, &error);
  const char* what = mapped ? "mapped" : "address";
  if (error != MMDB_SUCCESS) {
    difference(c, what, a, want, "lookup failed:", MMDB_strerror(error));
    return;
  }
  /* No entry is the right answer for a range without a place, so it counts only when a record was
     expected. */
  if (!r.found_entry) {
    if (want->hasRecord) difference(c, what, a, want, "no record", "");
    return;
  }
  char country[kTextRoom], area[kTextRoom];
  /* A record that lacks either text is a difference even where no record was expected. */
  if (!textAt(&r.entry, "country", country) || !textAt(&r.entry, "area", area)) {
    difference(c, what, a, want, "a record without", "its texts");
    return;
  }
  if (!want->hasRecord || strcmp(country, want->country) != 0 || strcmp(area, want->area) != 0) {
    difference(c, what, a, want, country, area);
  }
}

static void checkAddress(Check* c, const Address* a, const Expected* want) {
  lookUp(c, a, false, want);
  if (a->ipv4) lookUp(c, a, true, want);
}

/* first + (last - first) / 2, over 128-bit numbers in network order. */
static Address middleOf(const Address* first, const Address* last) {
  unsigned char span[16];
  int borrow = 0;
  for (int i = 15; i >= 0; --i) {
    int d = last->bytes[i] - first->bytes[i] - borrow;
    borrow = d < 0;
    span[i] = (unsigned char)(d + (borrow ? 256 : 0));
  }
  /* Runs from the lowest byte up, so span[i - 1] still has its unshifted low bit when that bit
     moves to the top of span[i]: 01 00 in the last two bytes becomes 00 80. */
  for (int i = 15; i >= 0; --i) span[i] = (unsigned char)((span[i] >> 1) | (i > 0 ? (span[i - 1] & 1) << 7 : 0));
  /* The copy brings the ipv4 flag along; the loop then overwrites all sixteen bytes. */
  Address m = *first;
  int carry = 0;
  for (int i = 15; i >= 0; --i) {
    int s = first->bytes[i] + span[i] + carry;
    m.bytes[i] = (unsigned char)s;
    carry = s > 255;
  }
  return m;
}

/* A range of one address is looked up at the same point three times, so addresses grows by 3 for
   an IPv6 range and by 6 for an IPv4 one, whatever its size. */
static void checkRange(Check* c, const Address* first, const Address* last, const Expected* want) {
  ++c->ranges;
  Address middle = middleOf(first, last);
  checkAddress(c, first, want);
  checkAddress(c, last, want);
  checkAddress(c, &middle, want);
}

static Address ipv4Address(uint32_t v) {
  Address a;
  memset(&a, 0, sizeof a);
  a.ipv4 = true;
  for (int i = 0; i < 4; ++i) a.bytes[12 + i] = (unsigned char)(v >> (24 - 8 * i));
  return a;
}

static bool gbkToUtf8(iconv_t cd, const char* gbk, size_t length, char* out) {
  char* in = (char*)gbk;
  char* to = out;
  size_t inLeft = length, outLeft = kTextRoom - 1;
  /* Puts the descriptor back in its initial state, since one cd is reused for all texts. */
  iconv(cd, NULL, NULL, NULL, NULL);
  /* Fails on invalid GBK and on a result longer than kTextRoom - 1 bytes, which keeps one byte for
     the NUL. */
  if (iconv(cd, &in, &inLeft, &to, &outLeft) == (size_t)-1) return false;
  *to = '\0';
  return true;
}

/* What gazet.dat answers for `address`, in UTF-8. */
static bool gazetAnswer(const gazet_db* db, iconv_t cd, uint32_t address, Expected* want,
                        gazet_answer* answer) {
  if (gazet_lookup(db, address, answer) != GAZET_OK) return false;
  if (!gbkToUtf8(cd, answer->country, answer->country_length, want->country) ||
      !gbkToUtf8(cd, answer->area, answer->area_length, want->area)) {
    return false;
  }
  /* Only the unknown-data country together with an empty area means no record; the same country
     with an area still expects one. */
  want->hasRecord = !(strcmp(want->country, kUnknownUtf8) == 0 && want->area[0] == '\0');
  return true;
}

static int checkGazet(Check* c, const char* path) {
  gazet_db* db = NULL;
  int status = gazet_open(path, &db);
  if (status != GAZET_OK) {
    fprintf(stderr, "%s: %s\n", path, gazet_status_text(status));
    return 2;
  }
  iconv_t cd = iconv_open("UTF-8", "GBK");
  /* Kept in 64 bits: after a range that ends at UINT32_MAX, next becomes 2^32 and the loop ends,
     where 32 bits would wrap to 0 and start over. */
  uint64_t next = 0;
  while (next <= UINT32_MAX) {
    gazet_answer range;
    Expected want;
    if (!gazetAnswer(db, cd, (uint32_t)next, &want, &range)) {
      fprintf(stderr, "%s: no answer for %llu\n", path, (unsigned long long)next);
      return 2;
    }
    ++c->ranges;
    const uint32_t points[] = {range.first, range.last,
                               range.first + (range.last - range.first) / 2};
    for (int i = 0; i < 3; ++i) {
      /* An answer of the same texts as the range's (the same place in the
       * handle) is not converted again. */
      gazet_answer at;
      Expected atWant;
      const Expected* expected = &want;
      if (gazet_lookup(db, points[i], &at) != GAZET_OK) return 2;
      if (at.country != range.country || at.country_length != range.country_length || at.area != range.area ||
          at.area_length != range.area_length) {
        if (!gazetAnswer(db, cd, points[i], &atWant, &at)) return 2;
        expected = &atWant;
      }
      Address a = ipv4Address(points[i]);
      checkAddress(c, &a, expected);
    }
    next = (uint64_t)range.last + 1;
  }
  iconv_close(cd);
  gazet_close(db);
  return 0;
}

static bool parseAddress(const char* text, Address* a) {
  memset(a, 0, sizeof *a);
  if (inet_pton(AF_INET, text, a->bytes + 12) == 1) {
    a->ipv4 = true;
    return true;
  }
  return inet_pton(AF_INET6, text, a->bytes) == 1;
}

static int checkListing(Check* c, const char* path) {
  FILE* f = fopen(path, "r");
  if (f == NULL) {
    perror(path);
    return 2;
  }
  static char line[3 * kTextRoom];
  unsigned long number = 0;
  while (fgets(line, sizeof line, f) != NULL) {
    ++number;
    line[strcspn(line, "\r\n")] = '\0';
    char* fields[4] = {NULL, NULL, NULL, NULL};
    int n = 0;
    /* Splitting at each tab keeps empty fields, which strtok would drop: a line that ends in a tab
       after its country has four fields and an empty area, and still expects a record. */
    for (char *p = line, *tab; n < 4; p = tab + 1) {
      fields[n++] = p;
      tab = strchr(p, '\t');
      if (tab == NULL) break;
      *tab = '\0';
    }
    Address first, last;
    Expected want;
    /* An empty line has one field and ends the run with 2, as does a range whose ends are of
       different families. */
    if ((n != 2 && n != 4) || !parseAddress(fields[0], &first) || !parseAddress(fields[1], &last) ||
        first.ipv4 != last.ipv4) {
      fprintf(stderr, "%s:%lu: not a range\n", path, number);
      return 2;
    }
    want.hasRecord = n == 4;
    snprintf(want.country, sizeof want.country, "%s", n == 4 ? fields[2] : "");
    snprintf(want.area, sizeof want.area, "%s", n == 4 ? fields[3] : "");
    checkRange(c, &first, &last, &want);
  }
  fclose(f);
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 4 || (strcmp(argv[1], "--gazet") != 0 && strcmp(argv[1], "--listing") != 0)) {
    fprintf(stderr, "usage: %s --gazet GAZET_DAT MMDB | --listing FILE MMDB\n", argv[0]);
    return 2;
  }
  /* Static storage starts the three counters at zero. */
  static Check c;
  int status = MMDB_open(argv[3], MMDB_MODE_MMAP, &c.mmdb);
  if (status != MMDB_SUCCESS) {
    fprintf(stderr, "%s: %s\n", argv[3], MMDB_strerror(status));
    return 2;
  }
  int result = strcmp(argv[1], "--gazet") == 0 ? checkGazet(&c, argv[2]) : checkListing(&c, argv[2]);
  MMDB_close(&c.mmdb);
  /* A run that broke off returns 2 without totals; a complete one returns 1 when it found
     differences. */
  if (result != 0) return result;
  printf("ranges %lu, addresses %lu, differences %lu\n", c.ranges, c.addresses, c.differences);
  return c.differences == 0 ? 0 : 1;
}
