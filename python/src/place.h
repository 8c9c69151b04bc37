/* gazet.Place: the answer of a lookup. Immutable, so that one Place serves
 * every lookup of its range; its bounds are kept as numbers and become
 * ipaddress objects only when they are read (anew at each read, so that the
 * Places a cache keeps stay small). It reads as the tuple (country, area,
 * first, last) and equals that tuple. */
#ifndef GAZETPY_PLACE_H
#define GAZETPY_PLACE_H

#include "python/src/module.h"

#include <stdint.h>

/* The range around the address that has this answer is kept after the
 * texts, in the family of the data that answered: two numbers for IPv4
 * (first, last), or 8 words holding the 16 bytes of each IPv6 bound in
 * network order, so that the Places of IPv4 answers stay small. */
enum { kBoundWords4 = 2, kBoundWords6 = 8 };

typedef struct {
  PyObject_VAR_HEAD     /* ob_size: the words of bounds */
  PyObject* country;    /* str */
  PyObject* area;       /* str */
  uint32_t bounds[];
} Place;

static inline int placeFamily(const Place* place) {
  return Py_SIZE(place) == kBoundWords4 ? kIpv4 : kIpv6;
}
/* The 16 bytes of an IPv6 Place's first and last address. */
static inline const uint8_t* placeFirst6(const Place* place) { return (const uint8_t*)place->bounds; }
static inline const uint8_t* placeLast6(const Place* place) { return (const uint8_t*)place->bounds + 16; }

extern PyTypeObject PlaceType;

/* A new Place of the two texts (taken: the caller's references move into
 * it) and an IPv4 range; NULL with an exception set (and the texts
 * released). */
Place* newPlace(PyObject* country, PyObject* area, uint32_t first, uint32_t last);

/* The same with an IPv6 range, 16 bytes each bound. */
Place* newPlace6(PyObject* country, PyObject* area, const uint8_t first[16], const uint8_t last[16]);

#endif
