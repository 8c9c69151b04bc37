/* gazet.Place: the answer of a lookup. Immutable, so that one Place serves
 * every lookup of its range; its bounds are kept as numbers and become
 * ipaddress objects only when they are read (anew at each read, so that the
 * Places a cache keeps stay small). It reads as the tuple (country, area,
 * first, last) and equals that tuple. */
#ifndef GAZETPY_PLACE_H
#define GAZETPY_PLACE_H

#include "python/src/module.h"

#include <stdint.h>

typedef struct {
  PyObject_HEAD
  PyObject* country;    /* str */
  PyObject* area;       /* str */
  uint32_t first;       /* the range around the address that has this answer */
  uint32_t last;
} Place;

extern PyTypeObject PlaceType;

/* A new Place of the two texts (taken: the caller's references move into
 * it) and the range; NULL with an exception set (and the texts released). */
Place* newPlace(PyObject* country, PyObject* area, uint32_t first, uint32_t last);

#endif
