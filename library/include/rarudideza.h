/* librarudideza.so: IPv4 address to place, read from gazet.dat.
 *
 * The library loads gazet.dat from the folder of the host's executable at
 * the first query (or from any path through ReloadFrom, which a host should
 * call first when its executable's folder is not where the data lies, as
 * for an interpreter). A load that fails prints one line on standard error
 * and leaves the library answering "未能装载gazet.dat" (GBK bytes).
 *
 * Texts are the GBK bytes of gazet.dat, NUL-terminated, at most 1023
 * bytes. Every returned pointer points to storage of the library: read it,
 * never write or free it. A lookup's texts are replaced by the next lookup,
 * so copy what you keep. Call from one thread at a time. */
#ifndef RARUDIDEZA_H
#define RARUDIDEZA_H

#include <stdbool.h>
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

#ifdef __cplusplus
}
#endif

#endif /* RARUDIDEZA_H */
