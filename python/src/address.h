/* Reading the addresses that lookups take: every form a caller may pass is
 * read here, for lookup and lookup_many alike. */
#ifndef GAZETPY_ADDRESS_H
#define GAZETPY_ADDRESS_H

#include "python/src/module.h"

#include <stdint.h>

/* The IPv4 address of a dotted-quad str, an int of 0 to 2^32 - 1 or an
 * ipaddress.IPv4Address: 0 with the address in *out, or -1 with AddressError
 * (a str that is no dotted quad, an int out of range, a bool) or TypeError
 * (any other type) set. Only an IPv4Address, or a subclass of int or str,
 * runs Python code. */
int readAddress(PyObject* address, uint32_t* out);

/* True when readAddress runs no Python code for `address`, so that nothing
 * else can run while it reads it. */
static inline int readsWithoutPython(PyObject* address) {
  return PyUnicode_CheckExact(address) || PyLong_CheckExact(address);
}

#endif
