/* gazet.Place: the answer of a lookup. Immutable, so that one Place serves
 * every lookup of its range; its bounds are kept as numbers and become
 * ipaddress objects only when they are read (anew at each read, so that the
 * Places a cache keeps stay small). It reads as the tuple (country, area,
 * first, last) and equals that tuple. */
#ifndef GAZETPY_PLACE_H
#define GAZETPY_PLACE_H

#include "python/src/module.h"

#include <stdint.h>

/* The range around the address that has this answer, in the family of the
 * data that answered. */
typedef union {
  struct {
    uint32_t first, last;
  } v4;
  struct {
    uint8_t first[16], last[16];  /* network order */
  } v6;
} PlaceBounds;

typedef struct {
  PyObject_HEAD
  PyObject* country;    /* str */
  PyObject* area;       /* str */
  int family;           /* 4 or 6: which of bounds holds the range */
  PlaceBounds bounds;
} Place;

extern PyTypeObject PlaceType;

/* A new Place of the two texts (taken: the caller's references move into
 * it) and an IPv4 range; NULL with an exception set (and the texts
 * released). */
Place* newPlace(PyObject* country, PyObject* area, uint32_t first, uint32_t last);

/* The same with an IPv6 range, 16 bytes each bound. */
Place* newPlace6(PyObject* country, PyObject* area, const uint8_t first[16], const uint8_t last[16]);

#endif
