/* Reading the addresses that lookups take: every form a caller may pass is
 * read here, for lookup and lookup_many alike. */
#ifndef GAZETPY_ADDRESS_H
#define GAZETPY_ADDRESS_H

#include "python/src/module.h"

#include <stdint.h>

/* The address of a str (a dotted quad, or an IPv6 text of RFC 4291 2.2), an
 * int of 0 to 2^32 - 1 (always IPv4), an ipaddress.IPv4Address or
 * IPv6Address, or a bytes of 16 (an IPv6 address in network order):
 * kIpv4 with the address in *v4, kIpv6 with its 16 bytes in v6, or -1 with
 * AddressError (a str that is no address, an int out of range, a bool) or
 * TypeError (any other type, bytes of another length) set. An IPv4-mapped
 * address (::ffff:a.b.c.d) is read as the IPv4 address it maps. Only an
 * ipaddress object, or a subclass of int, str or bytes, runs Python code. */
int readAddress(PyObject* address, uint32_t* v4, uint8_t v6[16]);

/* The same, but an IPv4-mapped address stays IPv6: for the bounds of a
 * range, which keep the family of the data that answered. */
int readBound(PyObject* address, uint32_t* v4, uint8_t v6[16]);

/* True when readAddress runs no Python code for `address`, so that nothing
 * else can run while it reads it. */
static inline int readsWithoutPython(PyObject* address) {
  return PyUnicode_CheckExact(address) || PyLong_CheckExact(address) || PyBytes_CheckExact(address);
}

#endif
