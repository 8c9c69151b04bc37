/* librarudideza.so: IPv4 address to place, read from gazet.dat.
 *
 * Two interfaces over one core.
 *
 * The classic functions (_GetAddress to ReloadFrom) keep one database per
 * process. The library loads gazet.dat from the folder of the host's
 * executable at the first query (or from any path through ReloadFrom, which
 * a host should call first when its executable's folder is not where the
 * data lies, as for an interpreter). A load that fails prints one line on
 * standard error and leaves the library answering "未能装载gazet.dat" (GBK
 * bytes). Texts are the GBK bytes of gazet.dat, NUL-terminated, at most 1023
 * bytes, in storage of the library that the next lookup overwrites: copy
 * what you keep. Call them from one thread at a time.
 *
 * The handle functions (gazet_*) open any number of databases, each a
 * handle that never changes after gazet_open returns: any number of threads
 * may look up in one handle at once, without locks. They print nothing;
 * every failure is a status code (gazet_status_text says what it means).
 * Answers point into the handle: the texts stay valid, whole, until
 * gazet_close. Opening and closing are the host's to order: close a handle
 * only when no thread uses it any more. */
#ifndef RARUDIDEZA_H
#define RARUDIDEZA_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The answer of a lookup: the country text, then the area text. */
typedef struct LocationResult {
  const char* country;
  const char* area;
} LocationResult;

/* The place of a dotted address text such as "202.96.0.1". The text is not
 * validated: each '.' shifts in the part before it, any other character c
 * adds c - '0' to the part (modulo 256); only the last four parts count.
 * NULL is read as "". */
const LocationResult* _GetAddress(const char* dottedAddress);

/* The place of an address given as a number, a.b.c.d being
 * a * 2^24 + b * 2^16 + c * 2^8 + d (host byte order, not network order). */
const LocationResult* GetAddressInt(uint32_t address);

/* The number of valid records of the converted database; 0 when not loaded. */
uint32_t IPCount(void);

/* The build time of gazet.dat as "YYYY-MM-DD hh:mm:ss". */
const char* DateTime(void);

/* Loads gazet.dat from the folder of the host's executable again. True when
 * data is loaded afterwards; a failure leaves nothing loaded. */
bool Reload(void);

/* Loads the gazet.dat file at `path`, as Reload does. NULL leaves nothing
 * loaded and prints nothing. */
bool ReloadFrom(const char* path);

/* ---- Handles ---------------------------------------------------------- */

/* Status codes of the handle functions. */
#define GAZET_OK 0
#define GAZET_CANNOT_OPEN 1     /* the file does not open for reading */
#define GAZET_NO_MEMORY 2       /* no memory for the file or its tables */
#define GAZET_CANNOT_READ 3     /* the read failed (a folder, a file that shrank) */
#define GAZET_DAMAGED 4         /* too short, checksum mismatch, or records that do not hold together */
#define GAZET_BAD_VERSION 5     /* a format version other than 3 */
#define GAZET_BAD_PROPERTIES 6  /* LZMA properties the decoder cannot use */
#define GAZET_UNPACK_FAILED 7   /* the packed payload does not unpack */
#define GAZET_BAD_ADDRESS 8     /* a text that is not a dotted-quad IPv4 address */
#define GAZET_BAD_ARGUMENT 9    /* a null pointer where one is needed */
#define GAZET_NO_FAMILY 10      /* the handle holds no data of the address's family */
#define GAZET_SAME_FAMILY 11    /* gazet_combine: both handles hold data of one family */

/* An open gazet.dat. */
typedef struct gazet_db gazet_db;

/* The answer of a lookup. The texts are GBK bytes, NUL-terminated, inside
 * the handle; the lengths count bytes without the NUL. first and last are the
 * addresses of the widest range around the address that has the same
 * answer (as numbers, a.b.c.d being a * 2^24 + b * 2^16 + c * 2^8 + d). An
 * address no record covers answers "未知数据" and "". */
typedef struct gazet_answer {
  const char* country;
  size_t country_length;
  const char* area;
  size_t area_length;
  uint32_t first;
  uint32_t last;
} gazet_answer;

/* What a handle holds. Every text lies inside the handle. */
typedef struct gazet_info {
  uint32_t record_count;        /* valid records of the converted database */
  const char* built;            /* build time of the file, "YYYY-MM-DD hh:mm:ss" */
  uint32_t packed;              /* 1 when the file held its payload LZMA-packed */
  const char* edition_country;  /* the texts of the range holding 255.255.255.255, */
  size_t edition_country_length; /* where QQwry keeps its edition (GBK) */
  const char* edition_area;
  size_t edition_area_length;
} gazet_info;

/* Opens the gazet.dat at `path` (plain or packed). GAZET_OK with a new
 * handle in *db; any other status leaves *db NULL and keeps nothing.
 *
 * Threads: gazet_open, gazet_open_bytes, Reload and ReloadFrom may start
 * threads for the work of the load (the read of a large file in parts,
 * the checksum beside the unpacking or the table build, and the build in
 * parts), at most 4 and never more than
 * the processors the process may run on, fewer for a small file, and have
 * joined every one before they return. The environment variable
 * GAZET_OPEN_THREADS=N, read at every open, sets the most instead
 * (GAZET_OPEN_THREADS=1: no thread is started). The load at the first
 * classic query and the DLL's load at process attach start none. The
 * outcome and the data are the same however many threads ran. */
int gazet_open(const char* path, gazet_db** db);

/* The same from the `size` bytes of a gazet.dat file at `bytes` (copied: the
 * caller may free them afterwards). */
int gazet_open_bytes(const void* bytes, size_t size, gazet_db** db);

/* Releases a handle and everything its answers point to. NULL is ignored.
 * Closing a handle a second time, or passing it to any function after
 * gazet_close, is undefined, as for free(): its memory may already serve
 * something else. */
void gazet_close(gazet_db* db);

/* The place of an address given as a number. GAZET_OK, or
 * GAZET_BAD_ARGUMENT for a null db or answer. */
int gazet_lookup(const gazet_db* db, uint32_t address, gazet_answer* answer);

/* The place of a dotted-quad text such as "202.96.0.1": exactly four
 * decimal parts 0 to 255, without signs, spaces or leading zeros.
 * GAZET_BAD_ADDRESS (and *answer untouched) for anything else. */
int gazet_lookup_text(const gazet_db* db, const char* dotted, gazet_answer* answer);

/* The places of `count` addresses, answers[i] for addresses[i]. Faster per
 * address than gazet_lookup: the searches run side by side, and the texts
 * of every answer are already on their way into the cache when the call
 * returns, so that copying them right after it waits little. */
int gazet_lookup_many(const gazet_db* db, const uint32_t* addresses, size_t count,
                      gazet_answer* answers);

/* What gazet_lookup_with and gazet_lookup_many_with fill in beyond the
 * texts and their lengths: GAZET_RANGE, first and last (else both 0). A
 * lookup without it reads less memory: for most addresses one table entry
 * and the texts. gazet_lookup and gazet_lookup_many are these with
 * GAZET_RANGE. Any other bit is GAZET_BAD_ARGUMENT. */
#define GAZET_RANGE 1u
int gazet_lookup_with(const gazet_db* db, uint32_t address, unsigned flags, gazet_answer* answer);
int gazet_lookup_many_with(const gazet_db* db, const uint32_t* addresses, size_t count,
                           unsigned flags, gazet_answer* answers);

/* What the handle holds, into *info. */
int gazet_get_info(const gazet_db* db, gazet_info* info);

/* What a status code means, in UTF-8 / in GBK; a text for any value. */
const char* gazet_status_text(int status);
const char* gazet_status_text_gbk(int status);

/* The library's version, "0.2.2c". */
const char* gazet_version(void);

/* ---- IPv6 --------------------------------------------------------------
 *
 * gazet_open and gazet_open_bytes take gazet6.dat (IPv6 ranges) as well as
 * gazet.dat; gazet_families says which a handle holds. A host that has both
 * files opens each and joins the two handles with gazet_combine: the joined
 * handle answers either family, gazet_lookup6 and gazet_lookup_text6 taking
 * any address of either (an IPv4 address as its IPv4-mapped form
 * ::ffff:a.b.c.d, which is always answered from the IPv4 data). The
 * functions above stay IPv4: gazet_lookup, gazet_lookup_many and
 * gazet_lookup_text answer from the IPv4 data (GAZET_NO_FAMILY on a handle
 * without it), gazet_lookup_text also taking an IPv4-mapped IPv6 text;
 * gazet_get_info describes the IPv4 data, or the IPv6 data of a handle that
 * holds only that. The classic functions read gazet.dat only. */

#define GAZET_FAMILY_IPV4 1u
#define GAZET_FAMILY_IPV6 2u

/* The answer of an IPv6 lookup: as gazet_answer, with the first and last
 * address of the range as 16 bytes in network order. An IPv4-mapped
 * address gets the mapped forms of its IPv4 range's bounds. */
typedef struct gazet_answer6 {
  const char* country;
  size_t country_length;
  const char* area;
  size_t area_length;
  uint8_t first[16];
  uint8_t last[16];
} gazet_answer6;

/* GAZET_FAMILY_IPV4 and/or GAZET_FAMILY_IPV6: the data a handle holds (0
 * for NULL). */
unsigned gazet_families(const gazet_db* db);

/* What the handle holds of IPv6 data, into *info. The edition texts are
 * those of the range holding ::1, where the ipdb editions name themselves,
 * or, where that range has no place, of the one holding
 * ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff.
 * GAZET_NO_FAMILY for a handle without IPv6 data. */
int gazet_get_info6(const gazet_db* db, gazet_info* info);

/* The place of a 16-byte address in network order. GAZET_NO_FAMILY when
 * the handle lacks the data of the address's family (IPv4 for a mapped
 * address, IPv6 for any other), *answer then untouched. */
int gazet_lookup6(const gazet_db* db, const uint8_t address[16], gazet_answer6* answer);

/* The place of an address text: any IPv6 text form of RFC 4291 2.2
 * (compressed, full, with a trailing dotted quad) or a dotted-quad IPv4
 * address (answered as its mapped form). GAZET_BAD_ADDRESS, *answer
 * untouched, for anything else: a zone id, brackets, a prefix length,
 * blanks. */
int gazet_lookup_text6(const gazet_db* db, const char* text, gazet_answer6* answer);

/* The places of `count` addresses of 16 bytes each, one after the other at
 * `addresses`: answers[i] for the i-th. Faster per address than
 * gazet_lookup6. GAZET_NO_FAMILY, with no answer filled, when the handle
 * lacks the data of any of them. */
int gazet_lookup6_many(const gazet_db* db, const uint8_t* addresses, size_t count, gazet_answer6* answers);

/* Joins a handle of IPv4 data and a handle of IPv6 data (either order) into
 * *both, which answers either family. On GAZET_OK `a` and `b` belong to
 * *both: close only *both. GAZET_SAME_FAMILY when the two hold data of one
 * family; `a` and `b` then stay the caller's, as on every failure. */
int gazet_combine(gazet_db* a, gazet_db* b, gazet_db** both);

#ifdef __cplusplus
}
#endif

#endif /* RARUDIDEZA_H */
