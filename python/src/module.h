/* What the module's files share: the classes of other modules they make or
 * check, set once when the module is imported (a C extension's module
 * state). */
#ifndef GAZETPY_MODULE_H
#define GAZETPY_MODULE_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

/* A read-only object member (the names of 3.12 on). */
#if PY_VERSION_HEX < 0x030C0000
#include <structmember.h>
#define Py_T_OBJECT_EX T_OBJECT_EX
#define Py_READONLY READONLY
#endif
#define GAZETPY_MEMBER(type, field, doc) {#field, Py_T_OBJECT_EX, offsetof(type, field), Py_READONLY, doc}

/* The address families, as Python names them. */
enum { kIpv4 = 4, kIpv6 = 6 };

typedef struct {
  PyObject* ipv4Address;   /* ipaddress.IPv4Address */
  PyObject* ipv6Address;   /* ipaddress.IPv6Address */
  PyObject* loadError;     /* gazet.LoadError */
  PyObject* addressError;  /* gazet.AddressError */
  PyObject* familyError;   /* gazet.FamilyError */
} ModuleRefs;

extern ModuleRefs gazetpy;

#endif
